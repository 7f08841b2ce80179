// Arrow keys across a masonry wall's sections: by column, then on into the neighbouring section.
import type { MasonryPlacement } from './masonry-layout';

export type MasonryArrow = 'ArrowUp' | 'ArrowDown' | 'ArrowLeft' | 'ArrowRight';

export interface MasonrySection<T> {
	placements: readonly MasonryPlacement<T>[];
}

const centre = (p: MasonryPlacement<unknown>) => p.y + p.height / 2;

function inColumn<T>(section: MasonrySection<T>, column: number): MasonryPlacement<T>[] {
	return section.placements.filter((p) => p.column === column);
}

/** The card an arrow lands on, or the current one when there is none; null with no cards at all. */
export function masonryArrowTarget<T>(sections: readonly MasonrySection<T>[], isCurrent: (item: T) => boolean, key: MasonryArrow): T | null {
	if (sections.length === 0) return null;
	let s = sections.findIndex((section) => section.placements.some((p) => isCurrent(p.item)));
	const current = s >= 0 ? sections[s].placements.find((p) => isCurrent(p.item))! : null;
	if (s < 0) s = 0;
	const section = sections[s];
	if (!current) return section.placements[0]?.item ?? null;
	if (key === 'ArrowLeft' || key === 'ArrowRight') {
		const column = current.column + (key === 'ArrowLeft' ? -1 : 1);
		const candidates = inColumn(section, column);
		if (candidates.length === 0) return current.item;
		let best = candidates[0];
		for (const p of candidates) {
			const d = Math.abs(centre(p) - centre(current));
			const bestD = Math.abs(centre(best) - centre(current));
			if (d < bestD || (d === bestD && p.index < best.index)) best = p;
		}
		return best.item;
	}
	const up = key === 'ArrowUp';
	const same = inColumn(section, current.column);
	const next = up ? same.filter((p) => p.y < current.y).sort((a, b) => b.y - a.y)[0] : same.filter((p) => p.y > current.y).sort((a, b) => a.y - b.y)[0];
	if (next) return next.item;
	const neighbour = sections[s + (up ? -1 : 1)];
	if (!neighbour || neighbour.placements.length === 0) return current.item;
	const column = inColumn(neighbour, current.column).sort((a, b) => a.y - b.y);
	if (column.length > 0) return (up ? column[column.length - 1] : column[0]).item;
	const all = neighbour.placements;
	return (up ? all[all.length - 1] : all[0]).item;
}
