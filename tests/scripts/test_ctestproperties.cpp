// What CTest knows of the test programs' tests, read back from CTest itself
// (ctest --show-only=json-v1 over the build folder): each test of a test
// program carries the program's name as its label, so that ctest -L picks a
// program; a time-out, so that a hung test ends long before CI's limit; the
// cost that starts long programs first; and the offscreen platform. A
// property list that loses a name in the registration drops these silently,
// and the suite still passes: only this check sees it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace ctestprops {

namespace fs = std::filesystem;

// ctest's standard output for args over the build folder's tests; empty
// when it could not be run. It runs in a folder of its own that names the
// build folder's tests: ctest writes its logs into the folder it runs in, and
// the build folder's are the suite's own, which may be running now.
std::string RunCtest(const std::string &args, int &status)
{
  status = -1;
  char dir[] = "/tmp/nxctestpropsXXXXXX";
  if (!mkdtemp(dir))
    return std::string();
  const fs::path folder = dir;
  std::ofstream(folder / "CTestTestfile.cmake") << "subdirs(\"" << NX_BINARY_DIR << "\")\n";
  const fs::path out = folder / "out.json";
  const std::string cmd = std::string("'") + NX_CTEST_COMMAND + "' --test-dir '" + folder.string() + "' " + args +
                          " >'" + out.string() + "' 2>/dev/null </dev/null";
  const int raw = std::system(cmd.c_str());
  status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::ifstream in(out);
  std::stringstream text;
  text << in.rdbuf();
  std::error_code ec;
  fs::remove_all(folder, ec);
  return text.str();
}

// One test as the JSON lists it: its name, the file name of the program
// its command runs, and the text of its properties.
struct ListedTest {
  std::string name;
  std::string program;
  std::string properties;
};

// The "tests" array of ctest's JSON, cut test by test. The JSON is CTest's
// own, flat enough for this: each test is an object holding "name" and a
// "properties" array.
std::vector<ListedTest> ListedTests(const std::string &json)
{
  std::vector<ListedTest> tests;
  const size_t at = json.find("\"tests\"");
  if (at == std::string::npos)
    return tests;
  size_t pos = json.find('[', at);
  // Depth-aware walk over the array's objects.
  int depth = 0;
  size_t start = std::string::npos;
  bool inString = false;
  for (size_t i = pos; pos != std::string::npos && i < json.size(); ++i) {
    const char c = json[i];
    if (inString) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (c == '{' && depth == 1)
        start = i;
      ++depth;
    } else if (c == ']' || c == '}') {
      --depth;
      if (c == '}' && depth == 1 && start != std::string::npos) {
        const std::string object = json.substr(start, i + 1 - start);
        ListedTest test;
        const size_t name = object.find("\"name\"");
        const size_t open = object.find('"', object.find(':', name) + 1);
        test.name = object.substr(open + 1, object.find('"', open + 1) - open - 1);
        const size_t command = object.find("\"command\"");
        if (command != std::string::npos) {
          const size_t first = object.find('"', object.find('[', command) + 1);
          const std::string path = object.substr(first + 1, object.find('"', first + 1) - first - 1);
          test.program = path.substr(path.find_last_of('/') + 1);
        }
        const size_t props = object.find("\"properties\"");
        test.properties = props == std::string::npos ? std::string() : object.substr(props);
        tests.push_back(test);
        start = std::string::npos;
      }
      if (depth == 0)
        break;
    }
  }
  return tests;
}

// The value text that follows the property's name in a properties array
// (up to the end of that property's object), or empty.
std::string Property(const std::string &properties, const std::string &name)
{
  const size_t at = properties.find("\"name\" : \"" + name + "\"");
  if (at == std::string::npos)
    return std::string();
  const size_t value = properties.find("\"value\"", at);
  if (value == std::string::npos)
    return std::string();
  return properties.substr(value, properties.find('}', value) - value);
}

// The quoted texts of a property's value (a list's items, or the one text).
std::vector<std::string> Texts(const std::string &value)
{
  std::vector<std::string> texts;
  size_t at = value.find(':');
  while (at != std::string::npos) {
    const size_t open = value.find('"', at + 1);
    if (open == std::string::npos)
      break;
    at = value.find('"', open + 1);
    if (at == std::string::npos)
      break;
    texts.push_back(value.substr(open + 1, at - open - 1));
  }
  return texts;
}

// This program's own label selects this program's tests, each with the
// properties the build gives every test program's tests.
TEST(CtestProperties, TheLabelSelectsThisProgramsTestsWithTheirTimeOutAndPlatform)
{
  int status = -1;
  const std::string json = RunCtest("-L '^scripts_tests$' --show-only=json-v1", status);
  ASSERT_EQ(0, status) << json;
  const std::vector<ListedTest> tests = ListedTests(json);
  ASSERT_FALSE(tests.empty()) << "ctest -L scripts_tests selects nothing:\n" << json;
  bool self = false;
  for (const ListedTest &test : tests) {
    SCOPED_TRACE(test.name);
    self = self || test.name == "CtestProperties.TheLabelSelectsThisProgramsTestsWithTheirTimeOutAndPlatform";
    EXPECT_NE(std::string::npos, Property(test.properties, "LABELS").find("\"scripts_tests\"")) << test.properties;
    EXPECT_NE(std::string::npos, Property(test.properties, "TIMEOUT").find("300")) << test.properties;
    EXPECT_NE(std::string::npos, Property(test.properties, "ENVIRONMENT").find("\"QT_QPA_PLATFORM=offscreen\""))
        << test.properties;
  }
  EXPECT_TRUE(self) << "this test is not among those the label selects";
}

// The value of a property whose value is a number, or -1.
double NumberProperty(const std::string &properties, const std::string &name)
{
  const std::string value = Property(properties, name);
  const size_t colon = value.find(':');
  return colon == std::string::npos ? -1 : std::atof(value.c_str() + colon + 1);
}

// What is wrong with the tests CTest lists, one text for each finding
// (counts of a property missing, as "3 of 40 tests have no TIMEOUT").
// Every test a test program registers carries its own program's label and
// no other, and a time-out: none can hang on to CI's limit, and ctest -L
// reaches each program's tests and only those. CTest gives properties by
// name to every test of that name, so a name two programs share would give
// one program's copy the other's label, time-out and folder: no name is
// taken twice. The sweeps' states, long on a slow machine, carry the cost
// that starts them first and a bound of their own above the others'. The
// tests registered one by one (the fuzz corpora's replays, the area checks,
// the cipher's paths, the benchmarks' starts) carry a time-out and a label
// too. A test program not built yet has no tests CTest knows, only the
// stand-in GoogleTest's discovery lists in their place (its name ending in
// _NOT_BUILT, with no command): that is said as what it is, the program
// named, not taken for a command registered on its own without a label.
struct Findings {
  std::vector<std::string> problems;
  size_t programs = 0, sweeps = 0, plain = 0;
};

Findings FindingsOf(const std::vector<ListedTest> &tests)
{
  Findings f;
  auto problem = [&](const std::string &text) { f.problems.push_back(text); };
  std::map<std::string, size_t> missing;
  std::map<std::string, size_t> copies;
  std::vector<std::string> notBuilt;
  const std::string standIn = "_NOT_BUILT";
  for (const ListedTest &test : tests)
    ++copies[test.name];
  for (const auto &[name, count] : copies)
    if (count != 1)
      problem(name + " is the name of " + std::to_string(count) + " tests");
  for (const ListedTest &test : tests) {
    if (test.program.empty() && test.name.size() > standIn.size() &&
        test.name.compare(test.name.size() - standIn.size(), standIn.size(), standIn) == 0) {
      notBuilt.push_back(test.name.substr(0, test.name.size() - standIn.size()));
      continue;
    }
    const double timeout = NumberProperty(test.properties, "TIMEOUT");
    // A test of a GoogleTest program: registered with the skip expression.
    if (Property(test.properties, "SKIP_REGULAR_EXPRESSION").find("SKIPPED") == std::string::npos) {
      ++f.plain;
      if (timeout <= 0)
        problem(test.name + ": a command registered on its own has no time-out");
      if (Property(test.properties, "LABELS").empty())
        problem(test.name + ": a command registered on its own has no label, so no ctest -L reaches it");
      continue;
    }
    ++f.programs;
    const std::string labels = Property(test.properties, "LABELS");
    if (labels.empty())
      ++missing["LABELS"];
    else if (Texts(labels) != std::vector<std::string>{test.program})
      problem(test.name + " of " + test.program + ": not its own program's label alone");
    if (timeout <= 0)
      ++missing["TIMEOUT"];
    if (labels.find("_sweep_tests\"") != std::string::npos) {
      ++f.sweeps;
      if (NumberProperty(test.properties, "COST") <= 0)
        problem(test.name + ": no cost");
      if (timeout <= 300)
        problem(test.name + ": no bound of its own");
    }
  }
  for (const auto &[property, count] : missing)
    problem(std::to_string(count) + " of " + std::to_string(f.programs) + " tests have no " + property);
  if (!notBuilt.empty()) {
    std::string names;
    for (const std::string &name : notBuilt)
      names += (names.empty() ? "" : ", ") + name;
    problem(std::to_string(notBuilt.size()) +
            (notBuilt.size() == 1 ? " test program is not built, so CTest knows none of its tests: "
                                  : " test programs are not built, so CTest knows none of their tests: ") +
            names +
            " (build every target, as scripts/test does, before this check)");
  }
  return f;
}

TEST(CtestProperties, EveryTestProgramsTestHasItsOwnLabelAndATimeOut)
{
  int status = -1;
  const std::string json = RunCtest("--show-only=json-v1", status);
  ASSERT_EQ(0, status) << json;
  const Findings f = FindingsOf(ListedTests(json));
  EXPECT_GT(f.programs, 10u) << "the build's test programs were not listed";
  EXPECT_GT(f.plain, 0u) << "the commands registered on their own were not listed";
  for (const std::string &problem : f.problems)
    ADD_FAILURE() << problem;
  std::cout << f.programs << " tests of test programs, " << f.sweeps << " of sweeps, " << f.plain
            << " commands of their own\n";
}

// A listing of a partial build: a built program's test as the build gives
// it, a command registered on its own, and the stand-in of a program not
// built. The one finding names the program not built, and blames no
// missing label or time-out on it.
TEST(CtestProperties, AProgramNotBuiltIsSaidAsNotBuilt)
{
  const std::string json = R"({ "kind" : "ctestInfo", "tests" : [
    { "name" : "Suite.Case", "command" : [ "/b/tests/x/x_tests", "--gtest_filter=Suite.Case" ],
      "properties" : [ { "name" : "LABELS", "value" : [ "x_tests" ] },
                       { "name" : "SKIP_REGULAR_EXPRESSION", "value" : [ "\\[  SKIPPED \\]" ] },
                       { "name" : "TIMEOUT", "value" : 300 } ] },
    { "name" : "fuzz_replay.x", "command" : [ "/b/fuzz/replay", "x" ],
      "properties" : [ { "name" : "LABELS", "value" : [ "fuzz_replay" ] }, { "name" : "TIMEOUT", "value" : 300 } ] },
    { "name" : "y_tests_NOT_BUILT",
      "properties" : [ { "name" : "WORKING_DIRECTORY", "value" : "/b/tests/y" } ] } ] })";
  const Findings f = FindingsOf(ListedTests(json));
  EXPECT_EQ(1u, f.programs);
  EXPECT_EQ(1u, f.plain);
  ASSERT_EQ(1u, f.problems.size()) << ::testing::PrintToString(f.problems);
  EXPECT_EQ(0u, f.problems[0].find("1 test program is not built, so CTest knows none of its tests: y_tests"))
      << f.problems[0];
}

}  // namespace ctestprops
