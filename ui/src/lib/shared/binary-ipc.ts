// Raw-body commands: bytes go out as the request body with their arguments in headers,
// and raw replies come back as bytes rather than a JSON list of numbers.
import { encodeHeaderPath, invoke, invokeRaw, PLUGIN_HEADER } from '$lib/core/bridge';

export const BINARY_IPC_PATH_HEADER = 'X-Quorex-Path';
export const BINARY_IPC_SIZE_HEADER = 'X-Quorex-Size';
export const BINARY_IPC_QUALITY_HEADER = 'X-Quorex-Quality';
export const BINARY_IPC_EXPECTED_REVISION_HEADER = 'X-Quorex-Expected-Revision';
export const BINARY_IPC_OVERWRITE_HEADER = 'X-Quorex-Overwrite';

const PLUGIN_BINARY_REVISION_BYTES = 64;

export type PluginBinaryFileSnapshot = { content: Uint8Array; revision: string };

export type PluginBinaryWriteResult =
	| { status: 'saved'; revision: string }
	| { status: 'conflict'; actual_revision: string | null };

export type PluginBinaryWriteOptions = { expectedRevision: string | null; overwrite?: boolean };

export type PdfThumbnailRequest = { path: string; size: number; quality: number; bytes: Uint8Array };

/** Percent-encodes a path so the header value is pure ASCII. */
export function encodeBinaryIpcPath(path: string): string {
	return encodeHeaderPath(path);
}

function hexValue(code: number): number {
	if (code >= 0x30 && code <= 0x39) return code - 0x30;
	const lower = code | 0x20;
	if (lower >= 0x61 && lower <= 0x66) return lower - 0x61 + 10;
	return -1;
}

/** Reverses `encodeBinaryIpcPath`; a "%" without two hex digits after it stays as it is, as the core reads it. */
export function decodeBinaryIpcPath(encoded: string): string {
	const source = new TextEncoder().encode(encoded);
	const bytes: number[] = [];
	for (let i = 0; i < source.length; i++) {
		const byte = source[i];
		if (byte === 0x25 && i + 2 < source.length) {
			const high = hexValue(source[i + 1]);
			const low = hexValue(source[i + 2]);
			if (high >= 0 && low >= 0) {
				bytes.push(high * 16 + low);
				i += 2;
				continue;
			}
		}
		bytes.push(byte);
	}
	try {
		return new TextDecoder('utf-8', { fatal: true }).decode(new Uint8Array(bytes));
	} catch {
		throw new Error(`Invalid \`${BINARY_IPC_PATH_HEADER}\` encoding: not valid UTF-8`);
	}
}

function classTag(value: unknown): string {
	return Object.prototype.toString.call(value);
}

/** Turns a raw reply into bytes; tags rather than `instanceof`, so buffers from another realm pass. */
export function normalizeBinaryReadPayload(payload: unknown): Uint8Array {
	const tag = classTag(payload);
	if (tag === '[object ArrayBuffer]') return new Uint8Array(payload as ArrayBuffer);
	if (tag === '[object Uint8Array]') return payload as Uint8Array;
	if (ArrayBuffer.isView(payload)) {
		return new Uint8Array(payload.buffer as ArrayBuffer, payload.byteOffset, payload.byteLength);
	}
	if (Array.isArray(payload)) {
		throw new Error('read_binary_file_cmd returned JSON number[] — raw Response path broken');
	}
	throw new Error('read_binary_file_cmd returned unexpected type: ' + tag);
}

export async function readBinaryFile(path: string): Promise<Uint8Array> {
	return normalizeBinaryReadPayload(await invoke<unknown>('read_binary_file_cmd', { path }));
}

export async function readPluginBinaryFile(path: string): Promise<PluginBinaryFileSnapshot> {
	const bytes = normalizeBinaryReadPayload(await invoke<unknown>('read_plugin_binary_file_cmd', { path }));
	if (bytes.length < PLUGIN_BINARY_REVISION_BYTES) {
		throw new Error('Plugin binary response is missing its revision');
	}
	const revision = new TextDecoder().decode(bytes.subarray(0, PLUGIN_BINARY_REVISION_BYTES));
	return { content: bytes.slice(PLUGIN_BINARY_REVISION_BYTES), revision };
}

export async function writeBinaryFile(path: string, bytes: Uint8Array): Promise<void> {
	await invokeRaw<null>('write_binary_file_cmd', bytes, {
		[BINARY_IPC_PATH_HEADER]: encodeBinaryIpcPath(path)
	});
}

export function writePluginBinaryFile(
	path: string,
	bytes: Uint8Array,
	options: PluginBinaryWriteOptions,
	plugin?: string
): Promise<PluginBinaryWriteResult> {
	return invokeRaw<PluginBinaryWriteResult>('write_plugin_binary_file_cmd', bytes, {
		...(plugin ? { [PLUGIN_HEADER]: plugin } : {}),
		[BINARY_IPC_PATH_HEADER]: encodeBinaryIpcPath(path),
		// The core reads an empty value as "no file expected".
		[BINARY_IPC_EXPECTED_REVISION_HEADER]: options.expectedRevision ?? '',
		[BINARY_IPC_OVERWRITE_HEADER]: options.overwrite === true ? 'true' : 'false'
	});
}

/** Stores the rendered first page of a PDF; resolves with the thumbnail's path. */
export function savePdfThumbnail({ path, size, quality, bytes }: PdfThumbnailRequest): Promise<string> {
	return invokeRaw<string>('save_pdf_thumbnail_cmd', bytes, {
		[BINARY_IPC_PATH_HEADER]: encodeBinaryIpcPath(path),
		[BINARY_IPC_SIZE_HEADER]: String(size),
		[BINARY_IPC_QUALITY_HEADER]: String(quality)
	});
}
