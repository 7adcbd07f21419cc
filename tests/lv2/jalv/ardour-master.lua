-- ardour7-lua ardour-master.lua: Ardour on its JACK backend as the JACK timebase master,
-- in the meter and quarter-note tempo of $ORVANTI_METER and $ORVANTI_BPM, for 9 s
-- (positions.sh rolls JACK's transport meanwhile).
local beats, unit = string.match (os.getenv ("ORVANTI_METER") or "4/4", "(%d+)/(%d+)")
local bpm = tonumber (os.getenv ("ORVANTI_BPM") or "120")
assert (AudioEngine:set_backend ("JACK", "", ""), "no JACK backend")
local s = create_session (os.getenv ("ORVANTI_SESSION"), "master", 48000)
assert (s, "cannot create the session")
s:cfg ():set_jack_time_master (true)
local tm = Temporal.TempoMap.fetch_writable ()
tm:set_tempo (Temporal.Tempo (bpm, bpm, 4), Temporal.timepos_t (0))
tm:set_meter (Temporal.Meter (tonumber (beats), tonumber (unit)), Temporal.timepos_t (0))
Temporal.TempoMap.update (tm)
ARDOUR.LuaAPI.usleep (9000000)
close_session ()
