// The generic entry points of the sample protocol and the format checks between samples.
#include "shared-module/audiocore/__init__.h"

#include "extmod/vfs.h"
#include "py/runtime.h"
#include "py/stream.h"

// Routes reset and get-buffer calls to the functions of the sample's own type, and holds the
// format checks and file access that samples share. A file has to pass audiocore_binary_file
// before the read and seek helpers touch it, because they call through its stream record without
// testing for null. Those two helpers report failure by returning -1, whereas the checks raise.
const audiosample_p_t *audiosample_get_protocol(ov_obj_t sample) {
    return (const audiosample_p_t *)ov_proto_get_or_throw(OV_QSTR_protocol_audiosample, sample);
}

void audiosample_reset_buffer(ov_obj_t sample, bool single_channel_output, uint8_t channel) {
    audiosample_get_protocol(sample)->reset_buffer(sample, single_channel_output, channel);
}

audioio_get_buffer_result_t audiosample_get_buffer(ov_obj_t sample, bool single_channel_output, uint8_t channel,
    uint8_t **buffer, uint32_t *buffer_length) {
    return audiosample_get_protocol(sample)->get_buffer(sample, single_channel_output, channel, buffer, buffer_length);
}

void audiosample_check_for_deinit(const audiosample_base_t *self) {
    if (audiosample_deinited(self)) {
        ov_raise_ValueError(OV_ERROR_TEXT("Object has been deinitialized and can no longer be used. Create a new object."));
    }
}

void audiosample_must_match(audiosample_base_t *self, ov_obj_t other_in, bool allow_mono_to_stereo) {
    // Called for its raise alone: the cast that follows is valid only for an object that starts
    // with audiosample_base_t.
    audiosample_get_protocol(other_in);
    const audiosample_base_t *other = (const audiosample_base_t *)OV_OBJ_TO_PTR(other_in);
    // A deinitialised sample has no format left to compare.
    audiosample_check_for_deinit(other);
    qstr what = 0;
    // The first difference wins, so a sample that differs in both rate and bit depth is reported
    // for its rate. The mono allowance works one way: a stereo input to a mono self still fails.
    if (other->sample_rate != self->sample_rate) {
        what = OV_QSTR_sample_rate;
    } else if (other->channel_count != self->channel_count &&
               !(allow_mono_to_stereo && self->channel_count == 2 && other->channel_count == 1)) {
        what = OV_QSTR_channel_count;
    } else if (other->bits_per_sample != self->bits_per_sample) {
        what = OV_QSTR_bits_per_sample;
    } else if (other->samples_signed != self->samples_signed) {
        what = OV_QSTR_signedness;
    }
    if (what != 0) {
        ov_raise_ValueError_varg(OV_ERROR_TEXT("The sample's %q does not match"), what);
    }
}

ov_obj_t audiocore_binary_file(ov_obj_t file, bool allow_path) {
    if (allow_path && ov_obj_is_str(file)) {
        ov_obj_t open_args[2] = {file, OV_OBJ_NEW_QSTR(OV_QSTR_rb)};
        // The opened file replaces the path and goes through the same stream check as a file
        // passed in.
        file = ov_vfs_open(2, open_args, nullptr);
    }
    const ov_stream_p_t *stream = (const ov_stream_p_t *)ov_proto_get(OV_PROTOCOL_STREAM, file);
    if (stream == nullptr || stream->is_text || stream->read == nullptr || stream->ioctl == nullptr) {
        ov_raise_TypeError(OV_ERROR_TEXT("file must be a file opened in byte mode"));
    }
    return file;
}

int32_t audiocore_file_read(ov_obj_t file, uint8_t *buf, uint32_t size) {
    const ov_stream_p_t *stream = (const ov_stream_p_t *)ov_proto_get(OV_PROTOCOL_STREAM, file);
    uint32_t done = 0;
    // A stream may deliver less than asked: 300 then 212 bytes satisfy a request for 512, while
    // 300 then 0 returns 300.
    while (done < size) {
        int err;
        ov_uint_t n = stream->read(file, buf + done, size - done, &err);
        if (n == OV_STREAM_ERROR) {
            // Bytes that arrived before the error are not reported, though the file position may
            // have moved past them.
            return -1;
        }
        if (n == 0) {
            break;
        }
        done += (uint32_t)n;
    }
    return (int32_t)done;
}

int64_t audiocore_file_seek(ov_obj_t file, int64_t offset, int whence) {
    // The seek record holds a 32-bit offset, so a larger value is refused here instead of being
    // cut to a wrong position.
    if (offset > INT32_MAX || offset < INT32_MIN) {
        return -1;
    }
    const ov_stream_p_t *stream = (const ov_stream_p_t *)ov_proto_get(OV_PROTOCOL_STREAM, file);
    ov_stream_seek_t seek = {(int32_t)offset, whence};
    int err;
    if (stream->ioctl(file, OV_STREAM_SEEK, (uintptr_t)&seek, &err) == OV_STREAM_ERROR) {
        return -1;
    }
    // The stream's seek writes the resulting position back into the record.
    return seek.offset;
}
