import { kitPlatform } from './platform';
import { parentDir } from './paths';

export async function copyToClipboard(text: string): Promise<boolean> {
	if (!text) return false;
	try {
		if (typeof navigator !== 'undefined' && navigator.clipboard?.writeText) {
			await navigator.clipboard.writeText(text);
			return true;
		}
	} catch {
		// fall through to the copy command
	}
	try {
		const area = document.createElement('textarea');
		area.value = text;
		area.setAttribute('readonly', '');
		area.style.position = 'fixed';
		area.style.left = '-9999px';
		area.style.top = '0';
		document.body.appendChild(area);
		area.select();
		try {
			return document.execCommand('copy');
		} finally {
			area.remove();
		}
	} catch {
		return false;
	}
}

export function toAssetDirUrl(folder: string): string {
	if (!folder) return '';
	const url = kitPlatform().convertFileSrc(folder);
	return url.endsWith('/') ? url : url + '/';
}

export function markdownBaseDir(markdownPath: string): string {
	return markdownPath ? parentDir(markdownPath) : '';
}

export function classFor(condition: unknown, whenTrue: string, whenFalse = ''): string {
	return condition ? whenTrue : whenFalse;
}
