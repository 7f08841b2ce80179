// Sizes of the docks and of the groups in a split dock.

export const SIDE_DOCK_MIN = 200;
export const BOTTOM_DOCK_MIN = 100;
export const BOTTOM_DOCK_MAX = 600;
export const GROUP_WEIGHT_MIN = 0.2;
export const DOCK_SLIDE_MS = 200;

export function clampDockSize(position: 'left' | 'right' | 'bottom', size: number): number {
	if (position === 'bottom') return Math.min(BOTTOM_DOCK_MAX, Math.max(BOTTOM_DOCK_MIN, size));
	return Math.max(SIDE_DOCK_MIN, size);
}

/** The new size after the pointer travelled `delta` pixels; travel toward the center grows the dock. */
export function resizeDock(position: 'left' | 'right' | 'bottom', startSize: number, deltaX: number, deltaY: number): number {
	const travel = position === 'left' ? deltaX : position === 'right' ? -deltaX : -deltaY;
	return clampDockSize(position, startSize + travel);
}

/**
 * Moves weight between two neighbouring groups: the pointer's travel over the container's
 * length, times the sum of all weights; neither side goes below the minimum.
 */
export function shiftGroupWeights(
	before: number,
	after: number,
	travel: number,
	containerLength: number,
	totalWeight: number
): [number, number] {
	if (containerLength <= 0) return [before, after];
	const pair = before + after;
	let a = before + (travel / containerLength) * totalWeight;
	let b = pair - a;
	if (a < GROUP_WEIGHT_MIN) {
		a = GROUP_WEIGHT_MIN;
		b = pair - a;
	}
	if (b < GROUP_WEIGHT_MIN) {
		b = GROUP_WEIGHT_MIN;
		a = pair - b;
	}
	return [a, b];
}
