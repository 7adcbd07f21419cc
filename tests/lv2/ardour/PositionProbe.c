/* A pass-through LV2 plug-in that writes every time:Position it is given, with the
   cycle it came in, and the type of every other message, to the file named by
   ORVANTI_PROBE_LOG: it shows what a host announces and asks, and when. It also
   tells the host the values of its writable properties, one of each atom type, in
   patch:Set messages: in its first cycle, in answer to every patch:Get and once a
   second (each time a new value), logging each, so that what the host reads of them
   shows. For the manual Ardour runs only; not part of the product. */
#include <lv2/atom/atom.h>
#include <lv2/atom/forge.h>
#include <lv2/atom/util.h>
#include <lv2/core/lv2.h>
#include <lv2/patch/patch.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Sizes keyUris, keyNames and the keys in Probe, which are matched by index: a new key needs an
   entry at the same place in both tables and a higher count here. */
enum
{
    numKeys = 9
};
static const char* const keyUris[numKeys] = { LV2_TIME__frame, LV2_TIME__speed, LV2_TIME__bar, LV2_TIME__barBeat, LV2_TIME__beat, LV2_TIME__beatUnit, LV2_TIME__beatsPerBar, LV2_TIME__beatsPerMinute, LV2_TIME__framesPerSecond };
static const char* const keyNames[numKeys] = { "frame", "speed", "bar", "barBeat", "beat", "beatUnit", "beatsPerBar", "beatsPerMinute", "framesPerSecond" };

enum
{
    numProperties = 4
};
/* The properties, as probe.ttl lists them: Float, Double, Int and Path. */
static const char* const propertySuffixes[numProperties] = { "value", "double", "int", "path" };

typedef struct
{
    const LV2_Atom_Sequence* control;
    LV2_Atom_Sequence* notify;
    LV2_Atom_Forge forge;
    LV2_URID properties[numProperties];
    LV2_URID patchSet, patchGet, patchProperty, patchValue, pathType;
    long long sends;
    long long nextSend;
    const float* in[2];
    float* out[2];
    FILE* log;
    long long cycleStart;
    LV2_URID position, object, blank, intType, longType, floatType, doubleType;
    LV2_URID keys[numKeys];
    const LV2_URID_Unmap* unmap;
    long long rate;
} Probe;

static const char* const probeUri = "urn:davu:orvanti-position-probe";

static LV2_Handle instantiate (const LV2_Descriptor* d, double rate, const char* path, const LV2_Feature* const* features)
{
    (void) d;
    (void) path;
    const LV2_URID_Map* map = NULL;
    const LV2_URID_Unmap* unmap = NULL;
    for (int i = 0; features[i] != NULL; ++i)
    {
        if (strcmp (features[i]->URI, LV2_URID__map) == 0)
            map = (const LV2_URID_Map*) features[i]->data;
        if (strcmp (features[i]->URI, LV2_URID__unmap) == 0)
            unmap = (const LV2_URID_Unmap*) features[i]->data;
    }
    if (map == NULL)
        return NULL;
    Probe* p = (Probe*) calloc (1, sizeof (Probe));
    p->unmap = unmap;
    const char* logPath = getenv ("ORVANTI_PROBE_LOG");
    p->log = fopen (logPath != NULL ? logPath : "/dev/null", "a");
    fprintf (p->log, "instantiated, rate %g\n", rate);
    p->position = map->map (map->handle, LV2_TIME__Position);
    p->object = map->map (map->handle, LV2_ATOM__Object);
    p->blank = map->map (map->handle, LV2_ATOM__Blank);
    p->intType = map->map (map->handle, LV2_ATOM__Int);
    p->longType = map->map (map->handle, LV2_ATOM__Long);
    p->floatType = map->map (map->handle, LV2_ATOM__Float);
    p->doubleType = map->map (map->handle, LV2_ATOM__Double);
    for (int i = 0; i < numKeys; ++i)
        p->keys[i] = map->map (map->handle, keyUris[i]);
    char uri[96];
    for (int i = 0; i < numProperties; ++i)
    {
        snprintf (uri, sizeof uri, "%s:%s", probeUri, propertySuffixes[i]);
        p->properties[i] = map->map (map->handle, uri);
    }
    p->patchSet = map->map (map->handle, LV2_PATCH__Set);
    p->patchGet = map->map (map->handle, LV2_PATCH__Get);
    p->patchProperty = map->map (map->handle, LV2_PATCH__property);
    p->patchValue = map->map (map->handle, LV2_PATCH__value);
    p->pathType = map->map (map->handle, LV2_ATOM__Path);
    lv2_atom_forge_init (&p->forge, (LV2_URID_Map*) map);
    p->rate = (long long) rate;
    p->nextSend = p->rate;
    return p;
}

static void connect (LV2_Handle h, uint32_t port, void* data)
{
    Probe* p = (Probe*) h;
    if (port == 0)
        p->control = (const LV2_Atom_Sequence*) data;
    else if (port <= 2)
        p->in[port - 1] = (const float*) data;
    else if (port <= 4)
        p->out[port - 3] = (float*) data;
    else
        p->notify = (LV2_Atom_Sequence*) data;
}

/* Prints by the atom's own type, so the log keeps whatever number type the host sent. Nine digits
   for a float and 17 for a double are enough to read back the exact value. */
static void printValue (const Probe* p, const LV2_Atom* a)
{
    if (a->type == p->intType)
        fprintf (p->log, "%d", ((const LV2_Atom_Int*) a)->body);
    else if (a->type == p->longType)
        fprintf (p->log, "%lld", (long long) ((const LV2_Atom_Long*) a)->body);
    else if (a->type == p->floatType)
        fprintf (p->log, "%.9g", ((const LV2_Atom_Float*) a)->body);
    else if (a->type == p->doubleType)
        fprintf (p->log, "%.17g", ((const LV2_Atom_Double*) a)->body);
    else
        fprintf (p->log, "?");
}

/* One patch:Set for each property, the k-th values: 40.5 + k, 50.25 + k, 60 + k and
   "/tmp/probe-k". */
static void sendValues (Probe* p, const char* why)
{
    const long long k = p->sends++;
    fprintf (p->log, "cycle %lld sends values %lld (%s)\n", p->cycleStart, k, why);
    char path[32];
    snprintf (path, sizeof path, "/tmp/probe-%lld", k);
    for (int i = 0; i < numProperties; ++i)
    {
        LV2_Atom_Forge_Frame frame;
        lv2_atom_forge_frame_time (&p->forge, 0);
        lv2_atom_forge_object (&p->forge, &frame, 0, p->patchSet);
        lv2_atom_forge_key (&p->forge, p->patchProperty);
        lv2_atom_forge_urid (&p->forge, p->properties[i]);
        lv2_atom_forge_key (&p->forge, p->patchValue);
        if (i == 0)
            lv2_atom_forge_float (&p->forge, 40.5f + (float) k);
        else if (i == 1)
            lv2_atom_forge_double (&p->forge, 50.25 + (double) k);
        else if (i == 2)
            lv2_atom_forge_int (&p->forge, (int32_t) (60 + k));
        else
            lv2_atom_forge_path (&p->forge, path, (uint32_t) strlen (path));
        lv2_atom_forge_pop (&p->forge, &frame);
    }
}

static void run (LV2_Handle h, uint32_t n)
{
    Probe* p = (Probe*) h;
    int answer = 0;
    if (p->notify != NULL)
    {
        const uint32_t capacity = p->notify->atom.size;
        lv2_atom_forge_set_buffer (&p->forge, (uint8_t*) p->notify, capacity);
        LV2_Atom_Forge_Frame sequence;
        lv2_atom_forge_sequence_head (&p->forge, &sequence, 0);
        lv2_atom_forge_pop (&p->forge, &sequence);
    }
    LV2_ATOM_SEQUENCE_FOREACH (p->control, ev)
    {
        if (ev->body.type != p->object && ev->body.type != p->blank)
            continue;
        const LV2_Atom_Object* obj = (const LV2_Atom_Object*) &ev->body;
        if (obj->body.otype != p->position)
        {
            const char* uri = p->unmap != NULL ? p->unmap->unmap (p->unmap->handle, obj->body.otype) : NULL;
            fprintf (p->log, "cycle %lld +%lld message %s\n", p->cycleStart, (long long) ev->time.frames, uri != NULL ? uri : "?");
            answer |= obj->body.otype == p->patchGet;
            continue;
        }
        fprintf (p->log, "cycle %lld +%lld n %u", p->cycleStart, (long long) ev->time.frames, n);
        LV2_ATOM_OBJECT_FOREACH (obj, prop)
        {
            for (int i = 0; i < numKeys; ++i)
                if (prop->key == p->keys[i])
                {
                    fprintf (p->log, " %s ", keyNames[i]);
                    printValue (p, &prop->value);
                }
        }
        fprintf (p->log, "\n");
    }
    if (p->notify != NULL)
    {
        if (p->sends == 0)
            sendValues (p, "first cycle");
        if (answer)
            sendValues (p, "patch:Get");
        if (p->cycleStart >= p->nextSend)
        {
            sendValues (p, "each second");
            p->nextSend = p->cycleStart + p->rate;
        }
    }
    fflush (p->log);
    for (int c = 0; c < 2; ++c)
        if (p->out[c] != p->in[c])
            memcpy (p->out[c], p->in[c], n * sizeof (float));
    p->cycleStart += n;
}

static void cleanup (LV2_Handle h)
{
    Probe* p = (Probe*) h;
    fclose (p->log);
    free (p);
}

static const LV2_Descriptor descriptor = { probeUri, instantiate, connect, NULL, run, NULL, cleanup, NULL };

/* Hosts count the index up from 0 until they get NULL, so this announces a single plug-in. */
LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor (uint32_t index) { return index == 0 ? &descriptor : NULL; }
