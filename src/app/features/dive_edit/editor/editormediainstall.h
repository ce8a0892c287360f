#pragma once

class NewDivePageState;

// Adds the media, sightings and profile sections to the editor (in that order) and
// connects them to the editor's fields, save state and facts.
void installMediaSections(NewDivePageState &editor);
