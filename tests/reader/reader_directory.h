/*
 * Moves the whole process into a new temporary directory before a test body and back afterwards.
 * Bare names passed to write_file and zykeread therefore resolve there, which ties what a test
 * writes to what zykeread reads. The working directory is process-wide, so such tests cannot run
 * in parallel threads.
 */
#pragma once

// Each test of zykeread runs in a fresh directory of its own, with the files it writes there,
// and runs zykeread in the test process on string streams.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "reader/zykeread.h"

struct ZykeRun {
    int status;
    std::string out;
    std::string err;
};

inline ZykeRun zykeread(const std::vector<std::string>& arguments)
{
    std::vector<const char*> argv{"zykeread"};
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    std::ostringstream out;
    std::ostringstream err;
    const int status = run_zykeread(static_cast<int>(argv.size()), argv.data(), out, err);
    return {status, out.str(), err.str()};
}

class ReaderDirectory : public ::testing::Test {
protected:
    void SetUp() override
    {
        char name[] = "/tmp/zykeread-test-XXXXXX";
        ASSERT_NE(mkdtemp(name), nullptr);
        directory_ = name;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(directory_);
    }

    void TearDown() override
    {
        // The process steps out first. Owner rights are then restored because remove_all must list
        // and change the directory, which a test may have closed.
        std::filesystem::current_path(previous_);
        std::filesystem::permissions(directory_, std::filesystem::perms::owner_all);
        std::filesystem::remove_all(directory_);
    }

    static void write_file(const std::string& name, const std::string& bytes)
    {
        std::ofstream file(name, std::ios::binary);
        file << bytes;
        ASSERT_TRUE(file.good()) << name;
    }

private:
    std::filesystem::path directory_;
    std::filesystem::path previous_;
};
