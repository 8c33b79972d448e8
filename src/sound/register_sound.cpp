#include "sound/register_sound.h"

#include "script/bridge/registry.h"
#include "sound/sound_manager.h"

namespace kx::sound {

void registerSound(script::Registry& reg, TSoundManager& manager) {
    using M = TSoundManager;
    TSoundManager* m = &manager;
    if (reg.findRecord("TVEC3F") == nullptr) reg.record<math::TVec3f>("TVEC3F", "record X, Y, Z: Single; end;");
    reg.method("SOUNDRESET", &M::SOUNDRESET, m, "procedure SoundReset;");
    reg.method("SOUNDSET3DPARAMETERSGLOBAL", &M::SOUNDSET3DPARAMETERSGLOBAL, m,
               "procedure SoundSet3DParametersGlobal(MinDistance, MaxDistance: Single);");
    reg.method("SOUNDSETVOLUME", &M::SOUNDSETVOLUME, m, "procedure SoundSetVolume(Volume: Integer);");
    reg.method("SOUNDSETSTEREOCOMPATIBILITY", &M::SOUNDSETSTEREOCOMPATIBILITY, m,
               "procedure SoundSetStereoCompatibility(Value: Boolean);");
    reg.method("SOUNDLOADPRIMARY", &M::SOUNDLOADPRIMARY, m, "procedure SoundLoadPrimary(FileName: string);");
    reg.method("SOUNDPLAYPRIMARY", &M::SOUNDPLAYPRIMARY, m, "procedure SoundPlayPrimary;");
    reg.method("SOUNDSTOPPRIMARY", &M::SOUNDSTOPPRIMARY, m, "procedure SoundStopPrimary;");
    reg.method("SOUNDSET3DPARAMETERSPRIMARY", &M::SOUNDSET3DPARAMETERSPRIMARY, m,
               "procedure SoundSet3DParametersPrimary(MinDistance, MaxDistance: Single);");
    reg.method("SOUNDSETPOSPRIMARY", &M::SOUNDSETPOSPRIMARY, m,
               "procedure SoundSetPosPrimary(const Position: TVec3f);");
    reg.method("SOUNDISPLAYINGPRIMARY", &M::SOUNDISPLAYINGPRIMARY, m, "function SoundIsPlayingPrimary: Boolean;");
    reg.method("SOUNDFREEPRIMARY", &M::SOUNDFREEPRIMARY, m, "procedure SoundFreePrimary;");
    reg.method("SOUNDGETHANDLE", &M::SOUNDGETHANDLE, m, "function SoundGetHandle(FileName: string): Integer;");
    reg.method("SOUNDPLAY", &M::SOUNDPLAY, m, "procedure SoundPlay(Handle: Integer);");
    reg.method("SOUNDSTOP", &M::SOUNDSTOP, m, "procedure SoundStop(Handle: Integer);");
    reg.method("SOUNDSET3DPARAMETERS", &M::SOUNDSET3DPARAMETERS, m,
               "procedure SoundSet3DParameters(Handle: Integer; MinDistance, MaxDistance: Single);");
    reg.method("SOUNDSETPOS", &M::SOUNDSETPOS, m, "procedure SoundSetPos(Handle: Integer; const Position: TVec3f);");
    reg.method("SOUNDISPLAYING", &M::SOUNDISPLAYING, m, "function SoundIsPlaying(Handle: Integer): Boolean;");
    reg.method("SOUNDFREE", &M::SOUNDFREE, m, "procedure SoundFree(Handle: Integer);");
    reg.method("SOUNDLOADMEDIA", &M::SOUNDLOADMEDIA, m, "procedure SoundLoadMedia(FileName: string);");
    reg.method("SOUNDSETMEDIABALANCE", &M::SOUNDSETMEDIABALANCE, m,
               "procedure SoundSetMediaBalance(Balance: Integer);");
    reg.method("SOUNDSETMEDIAVOLUME", &M::SOUNDSETMEDIAVOLUME, m, "procedure SoundSetMediaVolume(Volume: Integer);");
    reg.method("SOUNDPLAYMEDIA", &M::SOUNDPLAYMEDIA, m, "function SoundPlayMedia: Boolean;");
    reg.method("SOUNDSTOPMEDIA", &M::SOUNDSTOPMEDIA, m, "function SoundStopMedia: Boolean;");
    reg.method("SOUNDPAUSEMEDIA", &M::SOUNDPAUSEMEDIA, m, "function SoundPauseMedia: Boolean;");
    reg.method("SOUNDISPLAYINGMEDIA", &M::SOUNDISPLAYINGMEDIA, m, "function SoundIsPlayingMedia: Boolean;");
}

}  // namespace kx::sound
