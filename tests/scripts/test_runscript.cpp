// scripts/run, the README's command that builds and starts the editor, run
// as a person runs it, in a copy of the tree's layout in a temporary folder:
// its own file, with the setup and the build in its folder made to act as a
// build that made an editor, made none, or failed (the real ones install
// packages and build the whole tree).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <sys/wait.h>

namespace runscript {

namespace fs = std::filesystem;

std::string readFile(const fs::path &p) {
  std::ifstream in(p);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void writeScript(const fs::path &p, const std::string &body) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << "#!/usr/bin/env bash\n" << body;
  fs::permissions(p, fs::perms::owner_all, fs::perm_options::add);
}

class RunScriptTest : public ::testing::Test {
protected:
  fs::path tree;
  void SetUp() override {
    char dir[] = "/tmp/nxrunXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    tree = dir;
    fs::create_directories(tree / "scripts");
    fs::copy_file(NX_FIXTURES "/../../scripts/run", tree / "scripts/run");
    fs::create_directories(tree / "rulewright/main");
    std::ofstream(tree / "rulewright/main/main.cpp") << "int main() {}\n";
    fs::create_directories(tree / "policy");
    writeScript(tree / "scripts/setup", "exit 0\n");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(tree, ec);
  }
  // The build: the lines it runs in the tree's top folder.
  void build(const std::string &lines) { writeScript(tree / "scripts/build", "set -e\n" + lines); }
  // Runs scripts/run with the default build folder; its exit status, and
  // what it said on standard error.
  int run(std::string &said) {
    std::string cmd = "env -u BUILD_DIR " + (tree / "scripts/run").string() + " >" + (tree / "out").string() +
                      " 2>" + (tree / "err").string() + " </dev/null";
    int status = std::system(cmd.c_str());
    said = readFile(tree / "err");
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

// An editor that notes how it was started, in place of the real one.
const char *kEditor =
    "mkdir -p build/rulewright\n"
    "printf '#!/usr/bin/env bash\\nprintf \"%%s\\\\n\" \"$@\" > \"$(dirname \"$0\")/started\"\\n' > build/rulewright/rulewright\n"
    "chmod +x build/rulewright/rulewright\n";

TEST_F(RunScriptTest, StartsTheBuiltEditorOnTheBundledPolicy) {
  build(kEditor);
  std::string said;
  EXPECT_EQ(0, run(said)) << said;
  EXPECT_EQ("connect\n*local\n\n\n--policy\n" + (tree / "policy").string() + "\n",
            readFile(tree / "build/rulewright/started"));
}

TEST_F(RunScriptTest, ABuildConfiguredWithoutTheProgramsFailsAndSaysSo) {
  build("mkdir -p build\nprintf 'NX_GUI:BOOL=OFF\\n' > build/CMakeCache.txt\n");
  std::string said;
  EXPECT_EQ(1, run(said));
  EXPECT_NE(std::string::npos, said.find("made no policy editor")) << said;
  EXPECT_NE(std::string::npos, said.find("NX_GUI=OFF")) << said;
  EXPECT_NE(std::string::npos, said.find("-DNX_GUI=ON")) << said;
}

TEST_F(RunScriptTest, ABuildThatDidNotWriteTheEditorFailsAndSaysSo) {
  build("mkdir -p build\nprintf 'NX_GUI:BOOL=ON\\n' > build/CMakeCache.txt\n");
  std::string said;
  EXPECT_EQ(1, run(said));
  EXPECT_NE(std::string::npos, said.find("made no policy editor")) << said;
  EXPECT_NE(std::string::npos, said.find("did not write it")) << said;
}

TEST_F(RunScriptTest, ATreeWithoutTheEditorsSourceFailsAndSaysSo) {
  fs::remove_all(tree / "rulewright");
  build("mkdir -p build\n");
  std::string said;
  EXPECT_EQ(1, run(said));
  EXPECT_NE(std::string::npos, said.find("rulewright/main/main.cpp")) << said;
}

// A failed build ends the script with the build's own status; nothing starts.
TEST_F(RunScriptTest, AFailedBuildEndsItWithTheBuildsStatus) {
  build(std::string(kEditor) + "exit 3\n");
  std::string said;
  EXPECT_EQ(3, run(said));
  EXPECT_FALSE(fs::exists(tree / "build/rulewright/started"));
}

// scripts/run and scripts/test with the real scripts/build and a CMake (and
// a CTest) that note their arguments in place of the real ones: each
// configures every option the other configures, so that scripts/run after
// scripts/test keeps nothing of the test build's cache (its level, its
// debug information), and both build the benchmarks.
class BuildKindsTest : public RunScriptTest {
protected:
  // The options the configure step of the script gave CMake.
  std::vector<std::string> configured(const std::string &script) {
    fs::remove(tree / "cmake-args");
    const std::string cmd = "env -u BUILD_DIR NX_SWEEP_SANITIZE=0 NX_SANITIZE_ALL=0 PATH='" + (tree / "bin").string() +
                            ":" + getenv("PATH") + "' " + (tree / "scripts" / script).string() +
                            " >/dev/null 2>&1 </dev/null";
    EXPECT_EQ(0, std::system(cmd.c_str())) << script;
    std::vector<std::string> options;
    std::istringstream lines(readFile(tree / "cmake-args"));
    std::string line;
    // The first call configures; the second (--build) only builds.
    while (std::getline(lines, line) && line != "--")
      if (line.rfind("-D", 0) == 0)
        options.push_back(line);
    return options;
  }
  void SetUp() override {
    RunScriptTest::SetUp();
    for (const char *script : {"build", "test"})
      fs::copy_file(std::string(NX_FIXTURES "/../../scripts/") + script, tree / "scripts" / script,
                    fs::copy_options::overwrite_existing);
    const std::string noting = "printf '%s\\n' \"$@\" -- >> \"$(dirname \"$0\")/../cmake-args\"\n";
    writeScript(tree / "bin/cmake", noting);
    writeScript(tree / "bin/ctest", "exit 0\n");
    // The editor scripts/run starts, as a build that made one leaves it.
    writeScript(tree / "build/rulewright/rulewright", "exit 0\n");
  }
};

std::string optionName(const std::string &option) { return option.substr(0, option.find('=')); }

TEST_F(BuildKindsTest, RunAfterTestGivesEveryOptionTheTestBuildGave) {
  const std::vector<std::string> test = configured("test"), run = configured("run");
  ASSERT_FALSE(test.empty());
  std::vector<std::string> testNames, runNames;
  for (const std::string &o : test)
    testNames.push_back(optionName(o));
  for (const std::string &o : run)
    runNames.push_back(optionName(o));
  std::sort(testNames.begin(), testNames.end());
  std::sort(runNames.begin(), runNames.end());
  EXPECT_EQ(testNames, runNames);
  for (const char *o : {"-DNX_BENCH=ON", "-DNX_CODE_OPT=", "-DNX_DEBUG_INFO=lines"})
    EXPECT_NE(run.end(), std::find(run.begin(), run.end(), o)) << o;
  for (const char *o : {"-DNX_BENCH=ON", "-DNX_CODE_OPT=-Og", "-DNX_DEBUG_INFO=none"})
    EXPECT_NE(test.end(), std::find(test.begin(), test.end(), o)) << o;
}

}  // namespace runscript
