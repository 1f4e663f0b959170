#pragma once
// The window's word on codec views that cannot be asked (codec_backend.h).

// A view whose codec managers cannot be asked (on Linux the codec libraries
// that could not be loaded) makes its codecs read as not installed: tells
// the user why in a message box, once for each backend that answers for
// the view (a selection or a codec page may make a view's backend afresh).
void TellCodecViewsMissing();
