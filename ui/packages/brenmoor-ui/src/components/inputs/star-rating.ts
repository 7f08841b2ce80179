export type StarFill = 'full' | 'half' | 'empty';

export function starFill(star: number, shown: number, allowHalf: boolean): StarFill {
	if (star <= shown) return 'full';
	if (allowHalf && star - 0.5 <= shown) return 'half';
	return 'empty';
}

/** The rating a click on a star reports: clicking the value already set clears it. */
export function ratingFromClick(star: number, leftHalf: boolean, allowHalf: boolean, current: number): number {
	const value = allowHalf && leftHalf ? star - 0.5 : star;
	return value === current ? 0 : value;
}

/** The rating after a key, or null for keys the rating ignores. */
export function ratingFromKey(key: string, rating: number, max: number, allowHalf: boolean): number | null {
	const step = allowHalf ? 0.5 : 1;
	switch (key) {
		case 'ArrowRight':
		case 'ArrowUp':
			return Math.min(max, rating + step);
		case 'ArrowLeft':
		case 'ArrowDown':
			return Math.max(0, rating - step);
		case 'Home':
			return 0;
		case 'End':
			return max;
		default:
			return null;
	}
}
