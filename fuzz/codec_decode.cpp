// Fuzz target: the stand-in codec tool's decoder on any bytes taken as an encoded file, the way
// the tool runs it: the header is read and checked, then the body is decoded into a temporary
// file that replaces the target only when the whole file decoded.
//
// Every input either decodes into exactly the plain size its header declares, or is refused as
// corrupt (exit code 1) and leaves no file behind. The files live in a fresh folder, on tmpfs
// when there is one.
#include "FuzzCheck.h"

#include "Codec.h"
#include "Files.h"
#include "ToolError.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

using namespace l2encdec;

namespace {

class WorkFolder {
public:
    WorkFolder()
    {
        const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/codec-fuzz-XXXXXX";
        FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr);
        path_ = pattern;
    }
    ~WorkFolder()
    {
        ::unlink(Input().c_str());
        ::unlink(Output().c_str());
        ::rmdir(path_.c_str());
    }
    std::string Input() const { return path_ + "/input.enc"; }
    std::string Output() const { return path_ + "/output.plain"; }
    // The names in the folder besides "." and "..".
    int EntryCount() const
    {
        DIR* dir = ::opendir(path_.c_str());
        FUZZ_CHECK(dir != nullptr);
        int n = 0;
        while (const dirent* e = ::readdir(dir)) {
            const std::string name = e->d_name;
            if (name != "." && name != "..") ++n;
        }
        ::closedir(dir);
        return n;
    }

private:
    std::string path_;
};

void WriteFile(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    FUZZ_CHECK(fd >= 0);
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        FUZZ_CHECK(put > 0);
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    FUZZ_CHECK(::close(fd) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const WorkFolder folder;
    WriteFile(folder.Input(), data, size);
    bool decoded = false;
    Header header;
    try {
        InputFile in(folder.Input());
        header = ReadHeader(in);
        ReplacingOutput out(folder.Output());
        DecodeBody(in, header, out);
        out.Commit();
        decoded = true;
    } catch (const ToolError& e) {
        FUZZ_CHECK(e.Code() == ExitFailed);
    }
    if (decoded) {
        struct stat st;
        FUZZ_CHECK(::stat(folder.Output().c_str(), &st) == 0);
        FUZZ_CHECK(static_cast<std::uint64_t>(st.st_size) == header.plainSize);
        FUZZ_CHECK(::unlink(folder.Output().c_str()) == 0);
    }
    // Only the input is left: a refused file leaves neither a target nor a temporary file.
    FUZZ_CHECK(folder.EntryCount() == 1);
    return 0;
}
