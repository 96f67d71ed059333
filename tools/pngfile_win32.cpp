// PNG output through the Windows Imaging Component, the image codecs every Windows since XP SP3 ships.
#include "tools/pngfile.h"

#include <cstdlib>
#include <cstring>

#include <windows.h>
#include <wincodec.h>

// The codec objects of one write, released in reverse order of their making.
struct PngWriter {
    IWICImagingFactory* factory;
    IWICStream* stream;
    IWICBitmapEncoder* encoder;
    IWICBitmapFrameEncode* frame;
    IPropertyBag2* options;
};

static void releaseWriter(PngWriter& writer)
{
    if (writer.options)
        writer.options->Release();
    if (writer.frame)
        writer.frame->Release();
    if (writer.encoder)
        writer.encoder->Release();
    if (writer.stream)
        writer.stream->Release();
    if (writer.factory)
        writer.factory->Release();
}

// The rows, turned from RGB to the BGR order the codec takes, one row at a time.
static bool writeRows(IWICBitmapFrameEncode* frame, int width, int height, const uint8_t* rgb)
{
    const UINT stride = static_cast<UINT>(width) * 3;
    BYTE* row = static_cast<BYTE*>(std::malloc(stride));
    if (!row)
        return false;
    bool written = true;
    for (int y = 0; y < height && written; y++) {
        const uint8_t* source = rgb + static_cast<size_t>(y) * stride;
        for (UINT x = 0; x < stride; x += 3) {
            row[x] = source[x + 2];
            row[x + 1] = source[x + 1];
            row[x + 2] = source[x];
        }
        written = SUCCEEDED(frame->WritePixels(1, stride, stride, row));
    }
    std::free(row);
    return written;
}

// Encodes the frame into the file at path with the codec objects of writer, which the caller releases.
static bool encode(PngWriter& writer, const wchar_t* path, int width, int height, const uint8_t* rgb)
{
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(&writer.factory))))
        return false;
    if (FAILED(writer.factory->CreateStream(&writer.stream))
        || FAILED(writer.stream->InitializeFromFilename(path, GENERIC_WRITE)))
        return false;
    if (FAILED(writer.factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &writer.encoder))
        || FAILED(writer.encoder->Initialize(writer.stream, WICBitmapEncoderNoCache)))
        return false;
    if (FAILED(writer.encoder->CreateNewFrame(&writer.frame, &writer.options))
        || FAILED(writer.frame->Initialize(writer.options))
        || FAILED(writer.frame->SetSize(static_cast<UINT>(width), static_cast<UINT>(height))))
        return false;
    // The codec answers with the format it will really write; anything but 8-bit BGR would need a
    // conversion this writer does not make.
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    if (FAILED(writer.frame->SetPixelFormat(&format)) || !IsEqualGUID(format, GUID_WICPixelFormat24bppBGR))
        return false;
    return writeRows(writer.frame, width, height, rgb) && SUCCEEDED(writer.frame->Commit())
        && SUCCEEDED(writer.encoder->Commit());
}

bool writePngFile(const char* path, int width, int height, const uint8_t* rgb)
{
    wchar_t widePath[MAX_PATH];
    if (width <= 0 || height <= 0 || !MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, path, -1, widePath, MAX_PATH))
        return false;
    // S_FALSE: COM was already set up on this thread, and this call still owes its CoUninitialize;
    // RPC_E_CHANGED_MODE: it was set up apartment-threaded, usable as it is and not ours to end.
    const HRESULT initialised = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(initialised) && initialised != RPC_E_CHANGED_MODE)
        return false;
    PngWriter writer;
    std::memset(&writer, 0, sizeof writer);
    const bool written = encode(writer, widePath, width, height, rgb);
    releaseWriter(writer);
    if (SUCCEEDED(initialised))
        CoUninitialize();
    return written;
}
