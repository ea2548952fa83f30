# What the game's speaker wrote through SDL's disk audio driver
# (SDL_AUDIODRIVER=disk, SDL_DISKAUDIOFILE=FILE): 48000 Hz, 16-bit samples.

# The number of separate sounds in FILE: 2 ms without a sample louder than
# 64 parts two sounds.
sounds_in() { # FILE
    od -An -td2 -w2 -v "$1" |
        awk 'BEGIN { quiet = 96 } { v = $1 < 0 ? -$1 : $1; if (v > 64) { if (quiet >= 96) n++; quiet = 0 } else quiet++ }
             END { print n + 0 }'
}
