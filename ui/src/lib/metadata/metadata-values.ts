// Reading the core's raw metadata strings.

/** The raw text as a finite number; nothing for blank or non-numeric text. */
export function numericMetadataValue(raw: string | undefined): number | undefined {
	if (raw === undefined || raw.trim() === '') return undefined;
	const n = Number(raw.trim());
	return Number.isFinite(n) ? n : undefined;
}
