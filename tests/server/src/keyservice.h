// The key requests of the host encryption pages in the test server
// (database mode). Keys live as long as the server.
//   "generate-cert-key", "generate-cert-key-skip": long operations that make
//     the station's certificate-authority key of the scheme anew and end
//     with it as `result` {key-id, date, exponent, modulus};
//   "cert-query", "cert-query-skip" {object}: the station's key, or, when
//     the object's key location (`keyloc`, `skipkeyloc`) is "remote", the
//     key of the station its key manager (`keymanager`, `skipkeymanager`)
//     names, read from the folder's `cakeys.nxs` (one entry per station,
//     holding `nxz` and `skip`); no body when there is none;
//   "get-cert-key", "get-cert-key-skip": long operations ending with that
//     remote station's key, or operation-ok "false" without one;
//   "generate-dh-key", "-skip", "-skip512": long operations that make the
//     object's Diffie-Hellman key of that flavour ({key-id, date, date-int,
//     public, exp-date, exp-date-int}); the object is the one `#name`
//     names, else the copy's own name; "get-dh-key*" end with the object's
//     key (made when it has none); "dh-query*" answer it, or no body;
//   "write-skip-udh", "write-skip-udh512" {after_date, public {value},
//     date}: {keydata}, the bytes of an unsigned key file (hex, last byte
//     first) that "read-skip-udh*" {keydata} reads back into {key-id, date,
//     public, exp-date}; other bytes get no body;
//   "process-spi-key" {spi}: {encryptkey, authkey} derived by a digest from
//     the key's `seed` and its SPI (the set's name), each as long as the
//     key of its algorithm (`cryptalg`, `authalg`); "check-spi-key" {spi}
//     is accepted (a rule makes it refuse).
// A request without an object (or SPI) is refused with 400.
#pragma once

#include <map>
#include <string>
#include <vector>

class NxSet;

namespace nxtest {

class KeyService {
public:
  KeyService() = default;
  ~KeyService();
  KeyService(const KeyService &) = delete;
  KeyService &operator=(const KeyService &) = delete;

  struct Answer {
    std::string status = "ok";
    std::string errorCode, errorText;
    NxSet *body = nullptr;  // the reply's body (one reference), or none
    NxSet *done = nullptr;  // the "operation-done" that follows (one reference), or none
  };
  // False when the subject is none of the key requests. dir: the database folder.
  bool Handle(const std::string &dir, const std::string &subject, int seq, NxSet *body, Answer &out);

  // The bytes of the unsigned key file that write-skip-udh answers for
  // these values, and what read-skip-udh answers for those bytes (false
  // when they are none of ours).
  static std::string UdhBytes(const std::string &date, const std::string &afterDate, const std::string &publicValue);
  static bool ParseUdh(const std::string &bytes, std::string &date, std::string &afterDate, std::string &publicValue);
  // The keys process-spi-key derives from a seed and an SPI text, each as
  // long as its algorithm's key (DES 16 hex digits, 3DES 48, MD5 32, SHA1
  // 40; one the server does not know: 48 for encryption, 32 for
  // authentication).
  static void SpiKeys(const std::string &seed, const std::string &spi, const std::string &cryptAlg,
                      const std::string &authAlg, std::string &encryptKey, std::string &authKey);
  static size_t SpiKeyDigits(const std::string &algorithm, bool encryption);

private:
  NxSet *makeCaKey();
  NxSet *makeDhKey();
  std::map<std::string, NxSet *> caKeys_;  // by scheme ("nxz", "skip")
  std::map<std::string, NxSet *> dhKeys_;  // by flavour and object name
  int next_ = 1;
};

// The management station a database folder describes: the first network
// object of its objects.nxs whose `management` is "true"; empty for none.
std::string DefaultStation(const std::string &dir);

}  // namespace nxtest
