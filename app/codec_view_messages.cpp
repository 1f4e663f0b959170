/*
 * Goes through the current backend's views and shows a message box for each one that reports a
 * load error, remembering by view index which source has already been reported.
 */
#include "codec_view_messages.h"

#include "codec_backend.h"
#include "message_box.h"

#include <string>
#include <vector>

void TellCodecViewsMissing()
{
    static std::vector<const CodecBackend*> told; // by view
    CodecBackend* backend = GetCodecBackend();
    if (backend == nullptr)
        return;
    const std::size_t count = backend->ViewCount();
    told.resize(count, nullptr);
    for (std::size_t i = 0; i < count; ++i) {
        const CodecBackend* source = &backend->View(i).Source();
        if (source == told[i])
            continue;
        const std::string why = backend->ViewLoadError(i);
        if (why.empty())
            continue;
        // Recorded before the box opens, so a call made meanwhile does not repeat it. A view
        // without an error is not recorded and is asked again on the next call.
        told[i] = source;
        const std::string programs = backend->ViewName(i).programs;
        if (programs.empty())
            ShowMessage("The codec libraries cannot be loaded, so no codec shows as installed:\n" + why);
        else
            ShowMessage("The codecs of " + programs + " cannot be asked, so what they have installed is unknown:\n"
                        + why);
    }
}

