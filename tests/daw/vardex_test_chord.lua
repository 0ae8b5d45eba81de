ardour { ["type"] = "dsp", name = "Vardex Test Chord", category = "Utility", license = "GPL", author = "Vardex tests",
         description = [[Plays a held chord near the session start for the plug-in's DAW test.]] }

function dsp_ioconfig () return { { midi_in = 1, midi_out = 1, audio_in = 0, audio_out = 0 } } end

local rate = 48000
function dsp_init (r) rate = r end

local notes = { 48, 55, 60, 64 }

function dsp_run (_, _, n_samples)
	assert (type (midiout) == "table")
	if not Session:transport_rolling () then return end
	-- A track runs ahead of the transport by the session's output latency, which comes from the
	-- audio backend and is not the same in every Ardour process (256 or 272 samples here). The
	-- chord is placed on the track's own timeline, the one an export is taken from, so that
	-- every export holds it at the same sample.
	local pos = Session:transport_sample () + Session:worst_output_latency ()
	local start = math.floor (0.1 * rate)
	local cnt = 1
	local events = { { start, 0x90 }, { start + math.floor (2 * rate), 0x80 } }
	for _, e in ipairs (events) do
		local at, status = e[1], e[2]
		if at >= pos and at < pos + n_samples then
			for _, n in ipairs (notes) do
				midiout[cnt] = { time = at - pos + 1, data = { status, n, 100 } }
				cnt = cnt + 1
			end
		end
	end
end
