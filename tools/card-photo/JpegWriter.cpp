/*
 * Converts an image to packed RGB, compresses it into a memory buffer with libjpeg and then writes
 * that buffer to disk. Fatal libjpeg errors arrive in a callback that stores their text in the
 * shared Encoder and jumps back into the encoding function, so the caller sees an ordinary false.
 * The output file is opened only after compression has succeeded, so a compression error leaves an
 * existing file untouched.
 */
#include "JpegWriter.h"

#include <QFile>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <jpeglib.h>

namespace {

struct Encoder {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    std::jmp_buf failed{};
    char message[JMSG_LENGTH_MAX] = {};
};

[[noreturn]] void fail(j_common_ptr info)
{
    // libjpeg does not expect error_exit to return, so this formats the message first and then
    // jumps to the setjmp point.
    auto *encoder = reinterpret_cast<Encoder *>(info->client_data);
    info->err->format_message(info, encoder->message);
    std::longjmp(encoder->failed, 1);
}

// Keeps every object with a destructor outside the function that calls setjmp.
bool encode(Encoder &encoder, const QImage &rgb, int quality, unsigned char **buffer, unsigned long *size)
{
    encoder.info.err = jpeg_std_error(&encoder.errors);
    encoder.errors.error_exit = fail;
    encoder.info.client_data = &encoder;
    if (setjmp(encoder.failed)) {
        jpeg_destroy_compress(&encoder.info);
        return false;
    }
    jpeg_create_compress(&encoder.info);
    jpeg_mem_dest(&encoder.info, buffer, size);
    encoder.info.image_width = JDIMENSION(rgb.width());
    encoder.info.image_height = JDIMENSION(rgb.height());
    encoder.info.input_components = 3;
    encoder.info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&encoder.info);
    jpeg_set_quality(&encoder.info, quality, TRUE);
    // Full-resolution colour: the switch levers and jumper pins are only a few pixels wide.
    encoder.info.comp_info[0].h_samp_factor = 1;
    // jpeg_set_defaults samples the first component 2x2 against 1x1 for the others, so it must run
    // before both factors are set to 1.
    encoder.info.comp_info[0].v_samp_factor = 1;
    jpeg_simple_progression(&encoder.info);
    jpeg_start_compress(&encoder.info, TRUE);
    // jpeg_write_scanlines advances next_scanline. Rows are fetched singly because QImage pads
    // them to four bytes: 601 pixels take 1804 bytes, not 1803.
    while (encoder.info.next_scanline < encoder.info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb.constScanLine(int(encoder.info.next_scanline)));
        jpeg_write_scanlines(&encoder.info, &row, 1);
    }
    jpeg_finish_compress(&encoder.info);
    jpeg_destroy_compress(&encoder.info);
    return true;
}

} // namespace

bool writeProgressiveJpeg(const QImage &image, const QString &fileName, int quality, QString *error)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    Encoder encoder;
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    const bool encoded = encode(encoder, rgb, quality, &buffer, &size);
    const QByteArray bytes(reinterpret_cast<const char *>(buffer), encoded ? qsizetype(size) : 0);
    std::free(buffer);
    if (!encoded) {
        *error = QString::fromLocal8Bit(encoder.message);
        return false;
    }
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        *error = QStringLiteral("Cannot create file %1").arg(fileName);
        return false;
    }
    return true;
}
