// Older layouts and preferences named the base dates "createdFormatted" and "modifiedFormatted";
// metadata dates come as milliseconds, numeric text, EXIF text or any date text.

const RENAMED: Record<string, string> = { createdFormatted: 'created', modifiedFormatted: 'modified' };

/** "meta:<provider>:…:createdFormatted" becomes "…:created"; every other id is kept. */
export function remapMetadataDateColumnId(id: string): string {
	if (!id.startsWith('meta:')) return id;
	const parts = id.split(':');
	if (parts.length < 3) return id;
	const renamed = RENAMED[parts[parts.length - 1]];
	if (!renamed) return id;
	parts[parts.length - 1] = renamed;
	return parts.join(':');
}

/** Configs whose id does not change stay the same objects. */
export function remapMetadataDateColumnConfigs<T extends { id: string }>(configs: readonly T[]): T[] {
	return configs.map((config) => {
		const id = remapMetadataDateColumnId(config.id);
		return id === config.id ? config : { ...config, id };
	});
}

const EXIF_DATE = /^(\d{4}):(\d{2}):(\d{2})[ T](\d{2}):(\d{2}):(\d{2})/;

/** Milliseconds since the epoch from a number, a numeric text, an EXIF "YYYY:MM:DD HH:MM:SS" (local time) or any date text. */
export function parseMetadataDateToMs(raw: unknown): number | undefined {
	if (raw === undefined || raw === null) return undefined;
	if (typeof raw === 'number') return Number.isFinite(raw) ? raw : undefined;
	if (typeof raw !== 'string') return undefined;
	const text = raw.trim();
	if (text === '') return undefined;
	const n = Number(text);
	if (Number.isFinite(n)) return n;
	const exif = EXIF_DATE.exec(text);
	if (exif) {
		const [y, mo, d, h, mi, s] = exif.slice(1).map(Number);
		const ms = new Date(y, mo - 1, d, h, mi, s).getTime();
		return Number.isFinite(ms) ? ms : undefined;
	}
	const parsed = Date.parse(text);
	return Number.isFinite(parsed) ? parsed : undefined;
}
