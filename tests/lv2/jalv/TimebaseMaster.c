/* A JACK timebase master of the tests' own (jack_transport's is fixed at 4 beats to the
   bar): it becomes the master with the meter and tempo given, starts the transport,
   lets it roll for the seconds given, locates to 2 s on the way when asked, and stops.
   It fills the position as JACK's header words it: bar and beat counted from 1, the
   beat in beat-unit notes with ticks_per_beat ticks, and beats_per_minute in beat-unit
   notes; the tempo is given in quarter notes a minute, and converted. For the manual
   jalv run only; not part of the product.

     TimebaseMaster <beats per bar> <beat unit> <quarter-note BPM> <seconds> [locate] */
#include <jack/jack.h>
#include <jack/transport.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef struct
{
    double beatsPerBar, beatUnit, quarterBpm;
} Meter;

static const double ticksPerBeat = 1920.0;

static void timebase (jack_transport_state_t state, jack_nframes_t nframes, jack_position_t* pos, int newPos, void* arg)
{
    (void) state;
    (void) nframes;
    (void) newPos;
    const Meter* m = (const Meter*) arg;
    const double beatBpm = m->quarterBpm * m->beatUnit / 4.0;
    const double beats = (double) pos->frame / (double) pos->frame_rate * beatBpm / 60.0;
    const double bar = floor (beats / m->beatsPerBar);
    const double inBar = beats - bar * m->beatsPerBar;
    const double beat = floor (inBar);
    pos->valid = JackPositionBBT;
    pos->bar = (int32_t) bar + 1;
    pos->beat = (int32_t) beat + 1;
    pos->tick = (int32_t) floor ((inBar - beat) * ticksPerBeat);
    pos->bar_start_tick = bar * m->beatsPerBar * ticksPerBeat;
    pos->beats_per_bar = (float) m->beatsPerBar;
    pos->beat_type = (float) m->beatUnit;
    pos->ticks_per_beat = ticksPerBeat;
    pos->beats_per_minute = beatBpm;
}

int main (int argc, char** argv)
{
    if (argc < 5)
    {
        fprintf (stderr, "usage: TimebaseMaster <beats per bar> <beat unit> <quarter-note BPM> <seconds> [locate]\n");
        return 2;
    }
    static Meter meter;
    meter.beatsPerBar = atof (argv[1]);
    meter.beatUnit = atof (argv[2]);
    meter.quarterBpm = atof (argv[3]);
    const double seconds = atof (argv[4]);
    const int locate = argc > 5 && strcmp (argv[5], "locate") == 0;

    jack_client_t* client = jack_client_open ("orvanti-timebase", JackNoStartServer, NULL);
    if (client == NULL || jack_set_timebase_callback (client, 0, timebase, &meter) != 0 || jack_activate (client) != 0)
    {
        fprintf (stderr, "TimebaseMaster: no JACK server, or no timebase\n");
        return 1;
    }
    const jack_nframes_t rate = jack_get_sample_rate (client);
    jack_transport_locate (client, 0);
    usleep (200000);
    jack_transport_start (client);
    if (locate)
    {
        usleep ((useconds_t) (seconds / 2 * 1e6));
        jack_transport_locate (client, 2 * rate);
        usleep ((useconds_t) (seconds / 2 * 1e6));
    }
    else
        usleep ((useconds_t) (seconds * 1e6));
    jack_transport_stop (client);
    usleep (300000);
    jack_release_timebase (client);
    jack_client_close (client);
    return 0;
}
