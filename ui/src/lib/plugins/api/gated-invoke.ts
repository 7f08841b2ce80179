// The gate between a community plug-in and the core: a refused command is never sent.
import { checkAbsolutePath, isInside } from './files-api';
import { APPROVED_COMMANDS, commandPermissionSatisfied, validateApprovedCommandArgs } from './approved-commands';
import { reachesOwnAddress } from './own-address';

/** `options.plugin`: the community plug-in the call is relayed for, whose grants the core checks. */
export type CoreInvoke = <T = unknown>(command: string, args?: Record<string, unknown>, options?: { plugin?: string }) => Promise<T>;

export const deniedMessage = (command: string) =>
	`Permission denied: command "${command}" is not allowed. This plugin may need additional permissions.`;

/**
 * `protectedRoot`: Quorex Home; a command's `path` must be absolute and outside it (an unknown home
 * refuses every path).
 */
export function createGatedInvoke(
	permissions: readonly string[] | undefined,
	invoke: CoreInvoke,
	protectedRoot?: () => Promise<string | undefined> | string | undefined
): CoreInvoke {
	const granted = new Set(permissions ?? []);
	const allowed = new Set([...APPROVED_COMMANDS.values()].filter((c) => commandPermissionSatisfied(c, granted)).map((c) => c.command));
	return async <T>(command: string, args?: Record<string, unknown>): Promise<T> => {
		const contract = typeof command === 'string' ? APPROVED_COMMANDS.get(command) : undefined;
		if (!contract || !allowed.has(command) || !commandPermissionSatisfied(contract, granted)) throw new Error(deniedMessage(String(command)));
		validateApprovedCommandArgs(contract, args);
		if (protectedRoot && typeof args?.path === 'string') await checkOutsideHome(args.path, protectedRoot);
		return invoke<T>(command, args ?? {});
	};
}

async function checkOutsideHome(path: string, protectedRoot: () => Promise<string | undefined> | string | undefined): Promise<void> {
	const p = checkAbsolutePath(path);
	const home = await protectedRoot();
	if (!home) throw new Error('Quorex Home is not known; file commands are unavailable');
	if (isInside(p, checkAbsolutePath(home))) throw new Error(`Plugins cannot reach inside Quorex Home: ${p}`);
}

export { createHostTrustedInvoke } from './host-trusted-invoke';

export interface HostClipboard {
	writeText(text: string): Promise<void>;
	readText(): Promise<string>;
}

/** The `clipboard` member of a community plug-in (needs "clipboard.read" or "clipboard.write"). */
export interface ClipboardAPI {
	writeText(text: string): Promise<void>;
	readText(): Promise<string>;
}

export function createGatedClipboard(permissions: readonly string[] | undefined, clipboard: HostClipboard): ClipboardAPI {
	const granted = new Set(permissions ?? []);
	return {
		async writeText(text: string) {
			if (!granted.has('clipboard.write')) throw new Error('Permission denied: clipboard.write is required');
			await clipboard.writeText(String(text));
		},
		async readText() {
			if (!granted.has('clipboard.read')) throw new Error('Permission denied: clipboard.read is required');
			return clipboard.readText();
		}
	};
}

export interface FetchedResponse {
	ok: boolean;
	status: number;
	statusText: string;
	url: string;
	headers: Record<string, string>;
	body: string;
}

/** Requests run in the host without credentials, and never to the program's own address in any spelling. */
export function createGatedFetch(permissions: readonly string[] | undefined, doFetch: typeof fetch, ownOrigin: string) {
	const granted = new Set(permissions ?? []);
	return async (input: string, init: { method?: string; headers?: Record<string, string>; body?: string } = {}): Promise<FetchedResponse> => {
		if (!granted.has('network.fetch')) throw new Error('Permission denied: network.fetch is required');
		let url: URL;
		try {
			url = new URL(String(input));
		} catch {
			throw new Error(`Invalid request address: ${String(input)}`);
		}
		if (reachesOwnAddress(url, ownOrigin)) throw new Error('Plugins cannot send requests to Quorex itself');
		if (url.protocol !== 'https:' && url.protocol !== 'http:') throw new Error(`Unsupported request address: ${url.href}`);
		const response = await doFetch(url.href, {
			method: init.method,
			headers: init.headers,
			body: init.body,
			credentials: 'omit',
			redirect: 'follow',
			referrerPolicy: 'no-referrer'
		});
		if (reachesOwnAddress(new URL(response.url || url.href), ownOrigin)) throw new Error('Plugins cannot send requests to Quorex itself');
		const headers: Record<string, string> = {};
		response.headers.forEach((v, k) => (headers[k] = v));
		return { ok: response.ok, status: response.status, statusText: response.statusText, url: response.url, headers, body: await response.text() };
	};
}
