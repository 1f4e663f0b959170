#pragma once
// Test decoders of the player stacks, registered in this process's registry
// view (in the throw-away prefix of scripts/test-windows), none with a DLL:
// Media Foundation decoders for {Video, 'KTMF'} ("Kinotell test MFT") and
// {Audio, 0x4B4D}; DirectShow filters: a decoder for {Video, 'KTDS'}
// ("Kinotell test filter"), a renderer of {Video, 'KTRN'} (no output pin) and
// a decoder of every video subtype (a wildcard); and a MapVideo4cc entry
// mapping 'KTM2' onto 'KTMF'. The object undoes them all.

#include <string>

class RegisteredTestDecoders {
public:
    RegisteredTestDecoders();
    ~RegisteredTestDecoders();
    RegisteredTestDecoders(const RegisteredTestDecoders&) = delete;
    RegisteredTestDecoders& operator=(const RegisteredTestDecoders&) = delete;

    // Empty when every registration was made, else which one failed.
    const std::string& Error() const { return error_; }

private:
    std::string error_;
};
