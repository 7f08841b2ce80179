// Field rules of the time and duration picker.

export function wrapMinute(value: number): number {
	if (value < 0) return 59;
	if (value > 59) return 0;
	return value;
}

export function wrapHour12(value: number): number {
	if (value < 1) return 12;
	if (value > 12) return 1;
	return value;
}

/** 24-hour clock from a 12-hour entry: 12 is 0 in the morning and 12 in the afternoon. */
export function to24(hour12: number, pm: boolean): number {
	const h = wrapHour12(hour12) % 12;
	return pm ? h + 12 : h;
}

export function to12(hour24: number): { hour: number; pm: boolean } {
	const h = ((hour24 % 24) + 24) % 24;
	return { hour: h % 12 === 0 ? 12 : h % 12, pm: h >= 12 };
}

export function parseEntry(text: string): number | null {
	const t = text.trim();
	if (!/^-?\d+$/.test(t)) return null;
	return Number(t);
}
