// Registered icon-set data; glyphs are drawn offline from it, never fetched.
import type { IconifyIcon, IconifyJSON } from '@iconify/types';
import { getIconData } from '@iconify/utils';
import { PUBLISHED_GLYPH_STAND_INS } from './brenmoor-sources.js';

const STAND_INS: Record<string, Record<string, string>> = PUBLISHED_GLYPH_STAND_INS;

export type IconSetData = IconifyJSON & {
	info?: IconifyJSON['info'] & { palette?: boolean };
	categories?: Record<string, string[]>;
};

export function splitIconId(id: string): { prefix: string; name: string } | null {
	const colon = id.indexOf(':');
	if (colon <= 0 || colon === id.length - 1) return null;
	return { prefix: id.slice(0, colon), name: id.slice(colon + 1) };
}

class IconRegistry {
	#sets = new Map<string, IconSetData>();
	#cache = new Map<string, Required<IconifyIcon> | null>();
	/** Bumped on every registration so drawn icons pick up late sets. */
	revision = $state(0);

	add(data: IconSetData): void {
		const standIns = STAND_INS[data.prefix];
		if (standIns) {
			const aliases = { ...data.aliases };
			for (const [name, parent] of Object.entries(standIns)) {
				if (!data.icons[name] && !aliases[name]) aliases[name] = { parent };
			}
			data = { ...data, aliases };
		}
		this.#sets.set(data.prefix, data);
		this.#cache.clear();
		this.revision++;
	}

	has(prefix: string): boolean {
		return this.#sets.has(prefix);
	}

	get(prefix: string): IconSetData | undefined {
		return this.#sets.get(prefix);
	}

	prefixes(): string[] {
		return [...this.#sets.keys()];
	}

	/** The glyph of an id, with aliases and set defaults applied; null when unknown. */
	resolve(id: string): Required<IconifyIcon> | null {
		if (this.#cache.has(id)) return this.#cache.get(id)!;
		const parts = splitIconId(id);
		const set = parts ? this.#sets.get(parts.prefix) : undefined;
		const icon = set && parts ? (getIconData(set, parts.name) as Required<IconifyIcon> | null) : null;
		this.#cache.set(id, icon);
		return icon;
	}
}

export const iconRegistry = new IconRegistry();
