// Importing this module registers the sets needed for the first paint, in this order: the own
// sets, then the glyphs of the published ones that the interface names (in a production build once
// their glyph file, asked for here, has arrived). The whole sets follow when the window asks for
// them (`loadFirstPaintIconCollections`).
import { registerFirstPaintIconSets } from './first-paint-sets';

export { registerFirstPaintIconSets };

void registerFirstPaintIconSets().catch(() => {});
