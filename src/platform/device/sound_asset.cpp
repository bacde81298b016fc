/*
 * Adds a loader for .wav paths to a Resources: it reads the file into a clip at the given sample
 * rate and wraps that as an asset, or returns null with a message in `error` that names the sound,
 * the path and the reason.
 */
#include "platform/device/sound_asset.h"

#include "platform/resources.h"

namespace hive {

void RegisterSoundLoader(Resources& resources, int sampleRate) {
    // `sampleRate` is captured by value, so the loader can run long after this call has returned.
    resources.RegisterLoader(".wav",
                             [sampleRate](const std::string& path, const std::string& name,
                                          std::string& error) -> std::unique_ptr<Asset> {
                                 // LoadWav logs its own error; the data check wants the reason in `error` as
                                 // well.
                                 std::string why;
                                 std::shared_ptr<AudioClip> clip = AudioClip::LoadWav(path, sampleRate, &why);
                                 if (!clip) {
                                     error = Str("sound \"", name, "\" (", path,
                                                 ") is not a readable WAV file: ", why);
                                     return nullptr;
                                 }
                                 return std::make_unique<SoundAsset>(std::move(clip));
                             });
}

}  // namespace hive
