// For a fuzz target that moves into a working folder of its own.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

// A target's first input moves the process into a folder of its own, and
// libFuzzer reads and writes the corpus folders named on its command line
// afterwards, and the crash files where its artifact prefix says (by
// default: the folder it is in). So the folders given are made absolute before that
// happens, and a crash file goes where the fuzzer was started unless said.
inline int makeFuzzArgumentsAbsolute(int* argc, char*** argv) {
    static std::vector<std::string> arguments;
    static std::vector<char*> pointers;
    std::error_code error;
    bool prefixGiven = false;
    for (int i = 0; i < *argc; ++i) {
        std::string argument = (*argv)[i];
        for (const std::string flag : {"-artifact_prefix=", "-exact_artifact_path="}) {
            if (argument.rfind(flag, 0) != 0) continue;
            prefixGiven = prefixGiven || flag == "-artifact_prefix=";
            const std::string path = argument.substr(flag.size());
            if (!path.empty()) argument = flag + std::filesystem::absolute(path, error).string();
        }
        if (i > 0 && argument[0] != '-' && std::filesystem::exists(argument, error))
            argument = std::filesystem::absolute(argument, error).string();
        arguments.push_back(argument);
    }
    if (!prefixGiven)
        arguments.push_back("-artifact_prefix=" + std::filesystem::current_path(error).string() +
                            "/");
    for (std::string& a : arguments) pointers.push_back(&a[0]);
    pointers.push_back(nullptr);
    *argc = int(arguments.size());
    *argv = pointers.data();
    return 0;
}
