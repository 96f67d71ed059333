// PNG output through the Windows Imaging Component, the image codecs every Windows since XP SP3 ships,
// encoded in memory and then written to the open file.
#include "tools/pngfile.h"

#include <cstdlib>
#include <cstring>

#include <windows.h>
#include <wincodec.h>

// The codec objects of one write, released in reverse order of their making.
struct PngWriter {
    IWICImagingFactory* factory;
    IStream* memory; // where the encoder writes, grown as it goes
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
    if (writer.memory)
        writer.memory->Release();
    if (writer.factory)
        writer.factory->Release();
}

// The call failed; a want of memory is remembered in noMemory.
static bool failed(HRESULT result, bool& noMemory)
{
    if (result == E_OUTOFMEMORY)
        noMemory = true;
    return FAILED(result);
}

// The rows, turned from RGB to the BGR order the codec takes, one row at a time.
static bool writeRows(IWICBitmapFrameEncode* frame, int width, int height, const uint8_t* rgb, bool& noMemory)
{
    const UINT stride = static_cast<UINT>(width) * 3;
    BYTE* row = static_cast<BYTE*>(std::malloc(stride));
    if (!row) {
        noMemory = true;
        return false;
    }
    bool written = true;
    for (int y = 0; y < height && written; y++) {
        const uint8_t* source = rgb + static_cast<size_t>(y) * stride;
        for (UINT x = 0; x < stride; x += 3) {
            row[x] = source[x + 2];
            row[x + 1] = source[x + 1];
            row[x + 2] = source[x];
        }
        written = !failed(frame->WritePixels(1, stride, stride, row), noMemory);
    }
    std::free(row);
    return written;
}

// Encodes the frame into a stream in memory with the codec objects of writer, which the caller releases.
static bool encode(PngWriter& writer, int width, int height, const uint8_t* rgb, bool& noMemory)
{
    if (failed(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                reinterpret_cast<void**>(&writer.factory)),
               noMemory))
        return false;
    if (failed(CreateStreamOnHGlobal(nullptr, TRUE, &writer.memory), noMemory)
        || failed(writer.factory->CreateStream(&writer.stream), noMemory)
        || failed(writer.stream->InitializeFromIStream(writer.memory), noMemory))
        return false;
    if (failed(writer.factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, &writer.encoder), noMemory)
        || failed(writer.encoder->Initialize(writer.stream, WICBitmapEncoderNoCache), noMemory))
        return false;
    if (failed(writer.encoder->CreateNewFrame(&writer.frame, &writer.options), noMemory)
        || failed(writer.frame->Initialize(writer.options), noMemory)
        || failed(writer.frame->SetSize(static_cast<UINT>(width), static_cast<UINT>(height)), noMemory))
        return false;
    // The codec answers with the format it will really write; anything but 8-bit BGR would need a
    // conversion this writer does not make.
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    if (failed(writer.frame->SetPixelFormat(&format), noMemory) || !IsEqualGUID(format, GUID_WICPixelFormat24bppBGR))
        return false;
    return writeRows(writer.frame, width, height, rgb, noMemory) && !failed(writer.frame->Commit(), noMemory)
           && !failed(writer.encoder->Commit(), noMemory);
}

// The encoded bytes, from the memory the stream grew, into file.
static bool copyOut(IStream* memory, FILE* file)
{
    HGLOBAL block = nullptr;
    STATSTG status = {};
    if (FAILED(GetHGlobalFromStream(memory, &block)) || FAILED(memory->Stat(&status, STATFLAG_NONAME)))
        return false;
    const void* bytes = GlobalLock(block);
    if (!bytes)
        return false;
    const size_t length = static_cast<size_t>(status.cbSize.QuadPart);
    const bool written = std::fwrite(bytes, 1, length, file) == length;
    GlobalUnlock(block);
    return written;
}

WriteResult writePngFile(FILE* file, int width, int height, const uint8_t* rgb)
{
    if (width <= 0 || height <= 0)
        return WriteFailed;
    // S_FALSE: COM was already set up on this thread, and this call still owes its CoUninitialize;
    // RPC_E_CHANGED_MODE: it was set up apartment-threaded, usable as it is and not ours to end.
    const HRESULT initialised = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    if (FAILED(initialised) && initialised != RPC_E_CHANGED_MODE)
        return initialised == E_OUTOFMEMORY ? WriteNoMemory : WriteFailed;
    PngWriter writer;
    std::memset(&writer, 0, sizeof writer);
    bool noMemory = false;
    const bool encoded = encode(writer, width, height, rgb, noMemory);
    const bool written = encoded && copyOut(writer.memory, file);
    releaseWriter(writer);
    if (SUCCEEDED(initialised))
        CoUninitialize();
    if (written)
        return WriteDone;
    return noMemory ? WriteNoMemory : WriteFailed;
}
