// Whole files in and out, byte for byte, for tests and benchmarks.
#pragma once
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

inline void writeFile(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// "" when the file cannot be read.
inline std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
