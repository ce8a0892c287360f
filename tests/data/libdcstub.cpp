// Stands in for the dump parser program. The vendor key picks what it does, so each test
// scenario is one run: print a dump that tells what the program was given, print an
// error in one of the ways a parser may, report its progress, crash, or hang.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// Escapes quotes and backslashes and nothing else, so an argument must hold no control characters
// if the printed dump is to stay valid JSON.
std::string quoted(const std::string &text) {
    std::string out = "\"";
    for (const char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The first match wins. A flag at the very end has no value and reads as empty, just like a flag
// that is absent.
std::string valueAfter(const std::vector<std::string> &args, const char *flag) {
    for (std::size_t i = 0; i + 1 < args.size(); ++i) {
        if (args[i] == flag) return args[i + 1];
    }
    return {};
}

} // namespace

int main(int argc, char **argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::string vendor = valueAfter(args, "--vendor");
    const std::string input = valueAfter(args, "--in");

    if (vendor == "dump") {
        std::ifstream file(input, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        struct stat info {};
        // Stays "none" if the input can't be examined; otherwise it holds the permission bits in
        // octal, such as 600 for a file only its owner may read and write.
        char mode[8] = "none";
        if (stat(input.c_str(), &info) == 0)
            std::snprintf(mode, sizeof mode, "%o", unsigned(info.st_mode & 0777));
        std::string program = argv[0];
        // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is
        // kept.
        program = program.substr(program.find_last_of('/') + 1);
        std::string list;
        for (const auto &a : args) {
            if (!list.empty()) list += ',';
            list += quoted(a);
        }
        std::printf("{\"format\":\"pelarvinde.libdc/1\",\"program\":%s,\"args\":[%s],\"input\":%s,"
                    "\"input_bytes\":%zu,\"input_mode\":\"%s\",\"dives\":[]}\n",
                    quoted(program).c_str(), list.c_str(), quoted(input).c_str(), bytes.size(), mode);
        return 0;
    }
    if (vendor == "progress") {
        std::fputs("progress 512/1024\nreading the dump\n", stderr);
        std::fflush(stderr);
        // The pause separates the progress on stderr from the dump on stdout, so progress can be
        // seen while the program still runs.
        std::this_thread::sleep_for(std::chrono::milliseconds(1500));
        std::puts("{\"format\":\"pelarvinde.libdc/1\",\"dives\":[]}");
        return 0;
    }
    if (vendor == "empty") return 0;
    if (vendor == "empty-stderr") {
        std::fputs("  parser had nothing  \n", stderr);
        return 0;
    }
    if (vendor == "not-dump") {
        std::puts("{\"format\":\"pelarvinde.libdc/2\"}");
        return 0;
    }
    // The error is on both streams, so a test can tell which one the caller prefers.
    if (vendor == "json-error") {
        std::puts("  {\"error\":\"Onbekend model\"}");
        std::fputs("also on stderr\n", stderr);
        return 2;
    }
    // Here the error is a number and not a text.
    if (vendor == "number-error") {
        std::puts("{\"error\":5}");
        std::fputs(" from stderr \n", stderr);
        return 2;
    }
    if (vendor == "stderr") {
        std::fputs("  boom  \n", stderr);
        return 3;
    }
    if (vendor == "stdout") {
        std::puts("  plain words  ");
        return 3;
    }
    // Ends by a signal, without an exit code of its own.
    if (vendor == "crash") std::abort();
    if (vendor == "hang") {
        std::this_thread::sleep_for(std::chrono::seconds(60));
        return 0;
    }
    return 1; // "silent" and anything else: fail without a word
}
