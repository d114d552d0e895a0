// What the cord animations hand to path building: whether the cord is drawn curved,
// how far a moving end has travelled (reveal) and the phase of the wobble (bend).
#pragma once

#include "patcher/boxes/jpatchline_internal.h"

// One cord's animation: the connection slide and wobble, or the removal slide.
struct jpatchline_animation {
    double progress;
    double split;
    double originx;
    double originy;
    char startfromorigin;
    char endfromorigin;
    char retract;
};

struct jpatchline_motion {
    bool curved;
    double reveal;
    double bend;
    bool movestart;
    bool moveend;
    double originx;
    double originy;
};

jpatchline_motion jpatchline_motion_of(jpatchline *x);
// True while the process-wide curve animator bends every cord.
bool jpatchline_curveanimator_running(double *progress);
// Defines the preference "patchline_curved" with its getter and setter.
void jpatchline_definepreferences();
// A fresh animation record on the cord, run by its patcher's animator; null when
// the patcher has no animator.
jpatchline_animation *jpatchline_wiggle_record(jpatchline *x, long ms);
// The slide after a connection: completed is 2 when the destination was completed,
// 1 when the source was, 0 when both ends were known; (ox, oy) is the loose end.
void jpatchline_animateconnection(jpatchline *x, long ms, int completed, double ox, double oy);
// Registers the cord's "animate".
void jpatchline_animate_addtoclass(ruvclass *c);
