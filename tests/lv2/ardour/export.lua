-- ardour7-lua export.lua: renders 20 s of each track alone (the other muted)
-- as 32-bit float WAV into $ORVANTI_SESSION/export.
local dir, rate = os.getenv ("ORVANTI_SESSION"), 48000
AudioEngine:set_backend ("None (Dummy)", "", "")
AudioEngine:set_buffer_size (tonumber (os.getenv ("ORVANTI_PERIOD") or "1024"))
local s = load_session (dir, "orvanti")
assert (s, "cannot load the session in " .. dir)
for _, name in ipairs ({ "lv2", "vst3" }) do
  for r in s:get_routes ():iter () do
    if r:to_track ():isnil () == false then
      r:mute_control ():set_value (r:name () == name and 0 or 1, PBD.GroupControlDisposition.NoGroup)
    end
  end
  local e = s:simple_export ()
  e:set_name (name)
  e:set_folder (dir .. "/export")
  e:set_range (0, 20 * rate)
  assert (e:set_preset ("6c0a4c8e-2f4b-4f2e-9a51-0d7d0a5e7f31"), "no export preset")
  assert (e:run_export (), "export failed")
end
close_session ()
