/*
 * Runs the header reader on real files while keeping what it reports. SetUp points the global
 * currentInfo at a zeroed record and installs a handler that stores each message box; Read writes
 * the bytes to a file and reads its headers. TearDown restores the handler, because the test's own
 * one captures this and must not outlive the fixture.
 */
#pragma once
// The header reader's fixture: a record for the reader to fill, a temporary
// directory for the files, and the message boxes raised, kept.

#include "avi_info.h"
#include "avi_reader.h"
#include "message_box.h"
#include "riff_builder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

inline bool IsZero(const void* p, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(p);
    for (std::size_t i = 0; i < size; ++i)
        if (bytes[i] != 0)
            return false;
    return true;
}

class AviReaderTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::memset(&record, 0, sizeof record);
        currentInfo = &record;
        // A known text, so that a test can tell whether the reader touched lastErrorText.
        std::strcpy(lastErrorText, "previous reason");
        previousHandler = SetMessageBoxHandler([this](const MessageBoxRequest& r) { boxes.push_back(r); });
    }
    void TearDown() override
    {
        SetMessageBoxHandler(previousHandler);
        currentInfo = nullptr;
    }

    int Read(const riff::Bytes& bytes, const std::string& name = "clip.avi")
    {
        path = dir.write(name, bytes).string();
        return ReadAviHeaders(path.c_str());
    }

    riff::TempDir dir;
    std::string path;
    AviInfo record;
    std::vector<MessageBoxRequest> boxes;
    MessageBoxHandler previousHandler;
};
