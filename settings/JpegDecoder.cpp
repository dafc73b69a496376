#include "JpegDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

namespace {

struct Decoder {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    std::jmp_buf failed{};
};

// libjpeg's own handler ends the process; ours returns to decode() instead.
[[noreturn]] void fail(j_common_ptr info)
{
    std::longjmp(static_cast<Decoder *>(info->client_data)->failed, 1);
}

void quiet(j_common_ptr, int) {}

// Holds no object with a destructor, so the jump back from libjpeg skips nothing.
bool decode(Decoder &decoder, QByteArrayView data, QImage &image)
{
    decoder.info.err = jpeg_std_error(&decoder.errors);
    decoder.errors.error_exit = fail;
    decoder.errors.emit_message = quiet;
    decoder.info.client_data = &decoder;
    if (setjmp(decoder.failed)) {
        jpeg_destroy_decompress(&decoder.info);
        return false;
    }
    jpeg_create_decompress(&decoder.info);
    jpeg_mem_src(&decoder.info, reinterpret_cast<const unsigned char *>(data.data()), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&decoder.info, TRUE);
    // Four bytes per pixel in memory order R, G, B, X, whatever the machine's byte order.
    decoder.info.out_color_space = JCS_EXT_RGBX;
    jpeg_start_decompress(&decoder.info);
    image = QImage(int(decoder.info.output_width), int(decoder.info.output_height), QImage::Format_RGBX8888);
    if (image.isNull()) {
        jpeg_destroy_decompress(&decoder.info);
        return false;
    }
    while (decoder.info.output_scanline < decoder.info.output_height) {
        JSAMPROW row = image.scanLine(int(decoder.info.output_scanline));
        jpeg_read_scanlines(&decoder.info, &row, 1);
    }
    jpeg_finish_decompress(&decoder.info);
    jpeg_destroy_decompress(&decoder.info);
    return true;
}

} // namespace

QImage decodeJpeg(QByteArrayView data)
{
    if (data.isEmpty())
        return {};
    Decoder decoder;
    QImage image;
    if (!decode(decoder, data, image))
        return {};
    return image;
}
