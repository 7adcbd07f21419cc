-- ardour7-lua presets.lua: lists The Orvanti's presets in both formats as Ardour
-- finds them (a line each: "preset", the format, the label and the URI, tab-separated),
-- then loads $ORVANTI_PRESET into the LV2 on a track and saves the
-- session (run with ORVANTI_FORMAT=vst3 to load it into the VST3 instead, which
-- also prints each parameter's value, "value", its label and its value).
local dir, wanted = os.getenv ("ORVANTI_SESSION"), os.getenv ("ORVANTI_PRESET")
local format = os.getenv ("ORVANTI_FORMAT") or "lv2"
local function say (...) print (...) io.stdout:flush () end
AudioEngine:set_backend ("None (Dummy)", "", "")
local s = create_session (dir, "presets", 48000)
assert (s, "cannot create the session in " .. dir)

for p in ARDOUR.LuaAPI.list_plugins ():iter () do
  if p.name == "The Orvanti" then
    local kind = p.type == ARDOUR.PluginType.LV2 and "lv2" or (p.type == ARDOUR.PluginType.VST3 and "vst3" or tostring (p.type))
    for pset in p:get_presets (false):iter () do say (table.concat ({ "preset", kind, pset.label, pset.uri }, "\t")) end
  end
end

local uri, kind = "urn:davu:orvanti", ARDOUR.PluginType.LV2
if format == "vst3" then uri, kind = "The Orvanti", ARDOUR.PluginType.VST3 end
local t = s:new_audio_track (2, 2, nil, 1, format, ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front ()
local proc = ARDOUR.LuaAPI.new_plugin (s, uri, kind, "")
assert (not proc:isnil (), "no " .. format .. " plug-in")
t:add_processor_by_index (proc, 0, nil, true)
local plugin = proc:to_insert ():plugin (0)
local record = plugin:preset_by_label (wanted)
assert (record and record.valid, "Ardour has no preset " .. wanted)
say ("loading", format, record.uri)
assert (plugin:load_preset (record), "loading " .. wanted .. " failed")
say ("loaded", format, plugin:last_preset ().label)
if format == "vst3" then -- the values Ardour holds now, as it shows and automates them (normalised)
  for i = 0, plugin:parameter_count () - 1 do
    local value = ARDOUR.LuaAPI.get_plugin_insert_param (proc:to_insert (), i, false)
    say (table.concat ({ "value", plugin:parameter_label (i), value }, "\t"))
  end
end
s:save_state ("", false, false, false, false, false)
close_session ()
