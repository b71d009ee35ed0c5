// A temporary folder that is removed with everything in it when the object goes.
#pragma once

#include <cstdint>
#include <string>

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Whole-file helpers for tests.
    void write(const std::string& name, const std::string& contents) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    // Files that are not ordinary packages: a named pipe, and a sparse file of `size` bytes.
    void make_fifo(const std::string& name) const;
    void make_sparse(const std::string& name, uint64_t size) const;
    // Marks a file with a trailing blank (a JSON file stays the same JSON); a rewrite of the file drops the mark.
    void mark(const std::string& name) const;
    bool still_marked(const std::string& name) const;

private:
    std::string path_;
};

// Runs `body` with the current directory changed to `dir`, then changes back.
class ScopedChdir {
public:
    explicit ScopedChdir(const std::string& dir);
    ~ScopedChdir();

private:
    std::string previous_;
};
