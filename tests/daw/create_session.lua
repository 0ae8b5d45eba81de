-- Creates the DAW test's session: one MIDI track whose instrument is the Vardex Synth VST3,
-- fed by the test's chord generator, with filter 1's cutoff changed from the host side.
-- Usage: ardour7-lua create_session.lua SESSION_DIR CUTOFF_PARAMETER_VALUE
local dir, cutoff = arg[1], tonumber (arg[2])
assert (dir and cutoff, "usage: create_session.lua SESSION_DIR CUTOFF")

assert (create_session (dir, "vardex", 48000), "cannot create the session")

local info = ARDOUR.LuaAPI.new_plugin_info ("Vardex Synth", ARDOUR.PluginType.VST3)
assert (not info:isnil (), "Ardour does not list the Vardex Synth VST3 (scan first)")

local tracks = Session:new_midi_track (ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1),
                                       ARDOUR.ChanCount (ARDOUR.DataType ("audio"), 2),
                                       false, info, nil, nil, 1, "Synth",
                                       ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true, false)
local track = tracks:front ()
assert (track, "no MIDI track")

local chord = ARDOUR.LuaAPI.new_luaproc (Session, "Vardex Test Chord")
assert (not chord:isnil (), "the chord generator script is not installed")
assert (track:add_processor_by_index (chord, 0, nil, true) == 0, "cannot add the chord generator")

-- The instrument is the track's second plug-in, after the generator.
local insert = track:nth_plugin (1):to_insert ()
local plugin = insert:plugin (0)
assert (plugin:name () == "Vardex Synth", "unexpected plug-in order")

local cutoffIndex = -1
for i = 0, plugin:parameter_count () - 1 do
	if plugin:parameter_label (i) == "Cutoff" then cutoffIndex = i; break end
end
assert (cutoffIndex >= 0, "no Cutoff parameter")
assert (ARDOUR.LuaAPI.set_plugin_insert_param (insert, cutoffIndex, cutoff), "cannot set Cutoff")

-- Ardour connects a new track's outputs to the master bus from its auto-connect thread, some
-- time after the track exists: a session saved before that holds a track heard nowhere, and
-- every export of it is silent. Wait for both outputs to reach the master bus's inputs.
local master = Session:master_out ()
local function connected ()
	for i = 0, 1 do
		if not track:output ():audio (i):connected_to (master:input ():audio (i):name ()) then return false end
	end
	return true
end
for _ = 1, 600 do
	if connected () then break end
	ARDOUR.LuaAPI.usleep (100000)
end
assert (connected (), "the track's outputs never reached the master bus")

Session:save_state ("", false, false, false, false, false)
print ("cutoff-index", cutoffIndex)
-- The output latency the session reports: a chord placed by transport position rather than on
-- the track's timeline would land this much later in an export, the one shift of a whole export
-- besides Ardour's 16-sample one that the export comparison accepts.
print ("output-latency", string.format ("%d", math.floor (Session:worst_output_latency ())))
