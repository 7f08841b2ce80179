// A raw value that holds a non-empty JSON object or array is shown as a tree; anything else as text.

export const RAW_METADATA_JSON_MAX_CHARS = 32 * 1024;

export function parseRawMetadataJson(value: string): object | undefined {
	const text = value.trim();
	if (text.length === 0 || text.length > RAW_METADATA_JSON_MAX_CHARS) return undefined;
	if (text[0] !== '{' && text[0] !== '[') return undefined;
	let parsed: unknown;
	try {
		parsed = JSON.parse(text);
	} catch {
		return undefined;
	}
	if (Array.isArray(parsed)) return parsed.length > 0 ? parsed : undefined;
	if (typeof parsed === 'object' && parsed !== null && Object.keys(parsed).length > 0) return parsed;
	return undefined;
}
