// The yardstick for start-up: a bare SDL program that opens a window with a GLES2 renderer,
// clears it and presents one frame, then leaves. Started by startup_bench beside the game.
#include <SDL.h>

#include <cstdlib>

int main(int, char**) {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengles2");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* w = SDL_CreateWindow("bare", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1280, 590,
                                     SDL_WINDOW_SHOWN);
    if (!w) return 2;
    SDL_Renderer* r = SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!r) return 3;
    SDL_SetRenderDrawColor(r, 43, 58, 85, 255);
    SDL_RenderClear(r);
    SDL_RenderPresent(r);
    std::_Exit(0);  // the same way the game leaves when timed
}
