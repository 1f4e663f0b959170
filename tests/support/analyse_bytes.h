#pragma once
// The analysis of a whole file held in memory, and a file of one video and
// one audio stream to give it: for tests that link the analysis.

#include "avi_info.h"
#include "riff_builder.h"
#include "stream_analysis.h"

#include <gtest/gtest.h>

inline riff::Bytes VideoAudioFile(const char* code, WORD tag)
{
    riff::WaveFormat w;
    w.formatTag = tag;
    return riff::aviFile({riff::videoStreamList(riff::videoHeader(code)), riff::audioStreamList(riff::audioHeader(), w)});
}

inline AviInfo AnalyseBytes(const riff::Bytes& file)
{
    AviInfo info{};
    currentInfo = &info;
    const FileStart start{fileReadOk, file.size(), file.size()};
    EXPECT_EQ(AnalyseAviFileFrom("clip.avi", start, file), 0);
    currentInfo = nullptr;
    return info;
}
