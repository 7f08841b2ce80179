export interface SliderTick {
	value: number;
	label?: string;
}

/** The tick whose value equals `value`, else the nearest one (the first of equally near ticks). */
export function tickIndexFor(ticks: readonly SliderTick[], value: number): number {
	let best = 0;
	let bestDistance = Infinity;
	ticks.forEach((tick, i) => {
		const distance = Math.abs(tick.value - value);
		if (distance < bestDistance) {
			best = i;
			bestDistance = distance;
		}
	});
	return best;
}

/** CSS offset of a tick dot along the track. */
export function tickOffset(index: number, count: number): string {
	if (count <= 1) return '0px';
	const nudge = index === 0 ? 1 : index === count - 1 ? -2 : 0;
	return `calc(5px + (100% - 10px) * ${index / (count - 1)} + ${nudge}px)`;
}
