-- ardour7-lua create-session.lua: a session with a sine on two tracks, one
-- through the LV2 and one through the VST3, both Clock = Host (the VST3's
-- parameter set here; the LV2's comes from a saved state that run.sh puts in).
-- Tempo 120 BPM, 90 BPM from the 17th quarter note (8 s), or with $ORVANTI_RAMP set
-- 100 BPM and a ramp from 100 to 160 BPM over 8 bars from the 9th quarter note;
-- 4/4, or the meter in $ORVANTI_METER (e.g. "6/8").
local dir, rate = os.getenv ("ORVANTI_SESSION"), 48000
AudioEngine:set_backend ("None (Dummy)", "", "")
local s = create_session (dir, "orvanti", rate)
assert (s, "cannot create the session in " .. dir)

local tm = Temporal.TempoMap.fetch_writable ()
local quarter = function (q) return Temporal.timepos_t.from_ticks (Temporal.ticks_per_beat * q) end
if os.getenv ("ORVANTI_RAMP") then
  -- 100 BPM, then a ramp from 100 to 160 over 8 bars from the 9th quarter note.
  tm:set_tempo (Temporal.Tempo (100, 100, 4), Temporal.timepos_t (0))
  tm:set_tempo (Temporal.Tempo (100, 160, 4), quarter (8))
  tm:set_tempo (Temporal.Tempo (160, 160, 4), quarter (40))
else
  tm:set_tempo (Temporal.Tempo (120, 120, 4), Temporal.timepos_t (0))
  tm:set_tempo (Temporal.Tempo (90, 90, 4), quarter (16))
end
local beats, unit = string.match (os.getenv ("ORVANTI_METER") or "4/4", "(%d+)/(%d+)")
tm:set_meter (Temporal.Meter (tonumber (beats), tonumber (unit)), Temporal.timepos_t (0))
Temporal.TempoMap.update (tm)

local function track (name, uri, kind)
  local t = s:new_audio_track (2, 2, nil, 1, name, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
  local sine = ARDOUR.LuaAPI.new_luaproc (s, "SinGen")
  assert (not sine:isnil (), "no SinGen")
  t:add_processor_by_index (sine, 0, nil, true)
  ARDOUR.LuaAPI.set_processor_param (sine, 0, 220) -- Hz
  local p = ARDOUR.LuaAPI.new_plugin (s, uri, kind, "")
  assert (not p:isnil (), "no " .. name)
  t:add_processor_by_index (p, 1, nil, true)
  return p
end

track ("lv2", "urn:davu:orvanti", ARDOUR.PluginType.LV2)
local vst3 = track ("vst3", "The Orvanti", ARDOUR.PluginType.VST3)
ARDOUR.LuaAPI.set_processor_param (vst3, 16, 1.0) -- Clock: Host (normalised)
s:save_state ("", false, false, false, false, false)
close_session ()
