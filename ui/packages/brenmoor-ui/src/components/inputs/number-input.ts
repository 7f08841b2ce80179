function decimals(n: number): number {
	if (!Number.isFinite(n)) return 0;
	const text = String(n);
	const e = text.indexOf('e-');
	if (e >= 0) return Number(text.slice(e + 2));
	const dot = text.indexOf('.');
	return dot < 0 ? 0 : text.length - dot - 1;
}

export function clampNumber(value: number, min: number | undefined, max: number | undefined): number {
	let out = value;
	if (max !== undefined && out > max) out = max;
	if (min !== undefined && out < min) out = min;
	return out;
}

/** Reads typed text as a decimal number; anything else becomes `min` (0 without one). Then clamps. */
export function parseNumberText(text: string, min: number | undefined, max: number | undefined): number {
	const trimmed = text.trim();
	const parsed = trimmed === '' ? NaN : Number(trimmed);
	const value = Number.isFinite(parsed) ? parsed : (min ?? 0);
	return clampNumber(value, min, max);
}

/** One step up or down, clamped, without binary rounding noise (0.1 + 0.2 gives 0.3). */
export function stepNumber(value: number, direction: 1 | -1, step: number, min?: number, max?: number): number {
	const base = Number.isFinite(value) ? value : (min ?? 0);
	const places = Math.max(decimals(base), decimals(step));
	const next = Number((base + direction * step).toFixed(Math.min(places, 20)));
	return clampNumber(next, min, max);
}

export const STEP_REPEAT_DELAY_MS = 400;
export const STEP_REPEAT_INTERVAL_MS = 75;

/** Steps once at once, then repeatedly while a step button is held. */
export class StepRepeater {
	#delay: ReturnType<typeof setTimeout> | null = null;
	#interval: ReturnType<typeof setInterval> | null = null;

	/** `step` returns false when no further step is possible (a bound was reached). */
	start(step: () => boolean): void {
		this.stop();
		if (!step()) return;
		this.#delay = setTimeout(() => {
			this.#delay = null;
			this.#interval = setInterval(() => {
				if (!step()) this.stop();
			}, STEP_REPEAT_INTERVAL_MS);
		}, STEP_REPEAT_DELAY_MS);
	}

	stop(): void {
		if (this.#delay !== null) clearTimeout(this.#delay);
		if (this.#interval !== null) clearInterval(this.#interval);
		this.#delay = null;
		this.#interval = null;
	}
}
