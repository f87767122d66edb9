// X.509 AlgorithmIdentifier and SubjectPublicKeyInfo.
#pragma once

#include "nxcert/bstream.h"
#include "nxcert/objid.h"

class AlgorithmIdentifier {
public:
    AlgorithmIdentifier() = default;
    // parameters: the complete encoded parameters element, or empty for none.
    AlgorithmIdentifier(const ObjId &algorithm, const Bstream &parameters = Bstream())
        : algorithm_(algorithm), parameters_(parameters) {}

    const ObjId &Algorithm() const { return algorithm_; }
    const Bstream &Parameters() const { return parameters_; }

    // The parameters are kept unparsed, whatever follows the identifier.
    int Decode(Bstream &in);
    // A NULL element stands for absent parameters.
    Bstream Encode() const;
    void Print() const;

private:
    ObjId algorithm_;
    Bstream parameters_;
};

class PublicKeyInfo {
public:
    PublicKeyInfo() = default;
    PublicKeyInfo(const AlgorithmIdentifier &algorithm, const Bstream &key) : algorithm_(algorithm), key_(key) {}

    const AlgorithmIdentifier &Algorithm() const { return algorithm_; }
    // The content of the subjectPublicKey BIT STRING (for RSA the RSAPublicKey).
    const Bstream &Key() const { return key_; }

    Bstream Encode() const;
    void Print() const;

private:
    AlgorithmIdentifier algorithm_;
    Bstream key_;
};
