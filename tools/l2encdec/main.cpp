// l2encdec.exe: our stand-in codec tool. Turns an encoded skill table file into a plain table
// file and back; the editor runs it with separate arguments and acts on its exit code.
//
//   l2encdec.exe -d <source> <target>        decode: encoded source -> plain target
//   l2encdec.exe -e 413 <source> <target>    encode: plain source -> encoded target
//
// Exit codes: 0 done, 2 input file not found, 3 output folder not found, 5 access denied,
// 8 not enough memory, 1 anything else (bad arguments, corrupt input) with a one-line message.
#include "Codec.h"
#include "Files.h"
#include "ToolError.h"

#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX  // std::min and std::max, not the macros of windows.h
#endif
#include <windows.h>
#include <shellapi.h>
#endif

namespace {

using namespace l2encdec;

constexpr const char* kUsage = "usage: l2encdec.exe -d <source> <target> | l2encdec.exe -e 413 <source> <target>";

struct Command {
    bool help = false;
    bool encode = false;
    std::string source;
    std::string target;
};

[[noreturn]] void BadArguments(const std::string& why) { throw ToolError(ExitFailed, why + "; " + kUsage); }

// The paths are always the last two arguments and are taken as they are, so a path may begin
// with a dash or hold any character.
Command ParseArguments(const std::vector<std::string>& args)
{
    Command c;
    if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) {
        c.help = true;
        return c;
    }
    if (args.empty()) BadArguments("no arguments");
    if (args[0] == "-d") {
        if (args.size() != 3) BadArguments("-d takes exactly two paths");
    } else if (args[0] == "-e") {
        if (args.size() != 4) BadArguments("-e takes a version and exactly two paths");
        const std::string& v = args[1];
        if (v.empty() || v.size() > 9 || v.find_first_not_of("0123456789") != std::string::npos)
            BadArguments("the version after -e must be a number");
        if (std::stoul(v) != kVersion)
            BadArguments("unsupported version " + v + ", only " + std::to_string(kVersion) + " is known");
        c.encode = true;
    } else {
        BadArguments("unknown option " + ShownPath(args[0]));
    }
    c.source = args[args.size() - 2];
    c.target = args[args.size() - 1];
    if (c.source.empty() || c.target.empty()) BadArguments("a path is empty");
    return c;
}

void Run(const Command& c)
{
    InputFile in(c.source);
    if (c.encode) {
        ReplacingOutput out(c.target);
        Encode(in, out);
        out.Commit();
    } else {
        // The header is checked before any output file is made.
        const Header header = ReadHeader(in);
        ReplacingOutput out(c.target);
        DecodeBody(in, header, out);
        out.Commit();
    }
}

// The arguments after the program's name. On Windows they are read as UTF-16 and passed on as
// UTF-8, which Files.cpp opens as UTF-16 again: argv would hold them in the ANSI code page,
// which loses every letter outside it.
std::vector<std::string> Arguments(int argc, char** argv)
{
#ifdef _WIN32
    (void)argc;
    (void)argv;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) throw std::bad_alloc();
    std::vector<std::string> args;
    for (int i = 1; i < count; ++i) {
        const int wideSize = static_cast<int>(wcslen(wide[i]));
        const int size = WideCharToMultiByte(CP_UTF8, 0, wide[i], wideSize, nullptr, 0, nullptr, nullptr);
        std::string arg(static_cast<std::size_t>(size), '\0');
        if (size > 0) WideCharToMultiByte(CP_UTF8, 0, wide[i], wideSize, arg.data(), size, nullptr, nullptr);
        args.push_back(std::move(arg));
    }
    LocalFree(wide);
    return args;
#else
    return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

int Fail(int code, const std::string& message)
{
    std::fprintf(stderr, "l2encdec: %s\n", message.c_str());
    return code;
}

}  // namespace

int main(int argc, char** argv)
{
    // Every exception is caught here, so the output's destructor has removed its temporary
    // file before the tool exits.
    try {
        const Command c = ParseArguments(Arguments(argc, argv));
        if (c.help) {
            std::printf("%s\n", kUsage);
            return ExitDone;
        }
        InstallInterruptCleanup();
        Run(c);
        return ExitDone;
    } catch (const ToolError& e) {
        return Fail(e.Code(), e.what());
    } catch (const std::bad_alloc&) {
        return Fail(ExitOutOfMemory, "not enough memory");
    } catch (const std::length_error&) {
        return Fail(ExitOutOfMemory, "not enough memory");
    } catch (const std::exception& e) {
        return Fail(ExitFailed, e.what());
    }
}
