// Small helpers shared by the driver tests.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

// A fresh directory under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "veldrv-test-XXXXXX").string();
        // mkdtemp writes the chosen name over the six X's in place, so it needs a writable buffer.
        // The path may be copied to m_path only after that.
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_path = pattern;
    }
    ~TempDir() { std::filesystem::remove_all(m_path); }
    // A copy would remove the directory while the other object still uses it.
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return m_path; }
    std::string file(const std::string &name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

inline std::string readFile(const std::string &path)
{
    // A file that cannot be opened reads as an empty string, not as an error.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeFile(const std::string &path, const std::string &contents)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << contents;
}

// Collects what is written to file descriptor 2 while it lives.
class StderrCapture {
public:
    StderrCapture() : m_file(std::tmpfile()), m_saved(dup(STDERR_FILENO))
    {
        // Text buffered before the capture goes to the real standard error, not into the file.
        std::fflush(stderr);
        dup2(fileno(m_file), STDERR_FILENO);
    }
    ~StderrCapture()
    {
        restore();
        std::fclose(m_file);
    }
    StderrCapture(const StderrCapture &) = delete;
    StderrCapture &operator=(const StderrCapture &) = delete;

    // Ends the capture and returns what was written.
    std::string text()
    {
        restore();
        std::string captured;
        // The duplicated descriptor shares its offset with m_file, so after the writes it stands
        // at the end.
        std::rewind(m_file);
        for (int c; (c = std::fgetc(m_file)) != EOF;)
            captured += static_cast<char>(c);
        return captured;
    }

private:
    void restore()
    {
        // m_saved is -1 once restored, so the destructor does nothing more after text().
        if (m_saved < 0)
            return;
        // Must come before dup2, while descriptor 2 still leads to the file, or buffered text
        // would miss the capture.
        std::fflush(stderr);
        dup2(m_saved, STDERR_FILENO);
        close(m_saved);
        m_saved = -1;
    }

    std::FILE *m_file;
    int m_saved;
};
