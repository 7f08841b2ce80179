// The session's colour library, injected by the interface; an in-memory one serves until then.
import type { RgbColor } from '../utils/custom-color';

export interface ColorLibraryPreset {
	id: string;
	name: string;
	color: RgbColor;
}

export interface ColorLibrary {
	readonly presets: ColorLibraryPreset[];
	readonly recentColors: RgbColor[];
	addPreset(color: RgbColor): void;
	removePreset(id: string): void;
	/** Put first; others with the same channels dropped; at most 10 kept. */
	addRecentColor(color: RgbColor): void;
}

export class MemoryColorLibrary implements ColorLibrary {
	presets = $state<ColorLibraryPreset[]>([]);
	recentColors = $state<RgbColor[]>([]);
	#next = 0;

	addPreset(color: RgbColor): void {
		this.presets = [...this.presets, { id: `preset-${++this.#next}`, name: 'Custom', color }];
	}

	removePreset(id: string): void {
		this.presets = this.presets.filter((p) => p.id !== id);
	}

	addRecentColor(color: RgbColor): void {
		const same = (c: RgbColor) => c.r === color.r && c.g === color.g && c.b === color.b;
		this.recentColors = [color, ...this.recentColors.filter((c) => !same(c))].slice(0, 10);
	}
}

let library: ColorLibrary = new MemoryColorLibrary();

export function setColorLibrary(next: ColorLibrary): void {
	library = next;
}

export function getColorLibrary(): ColorLibrary {
	return library;
}
