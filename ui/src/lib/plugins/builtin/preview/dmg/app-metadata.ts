// The application facts a disk image or bundle reports, as the previews write them.
export interface AppMetadata {
	version?: string;
	bundleId?: string;
	architectures: string[];
	isUniversal: boolean;
	isAppleSiliconNative: boolean;
	build?: string;
	minMacos?: string;
	category?: string;
	copyright?: string;
	isSigned: boolean;
	isFromAppStore: boolean;
	isSandboxed: boolean;
	signingInfo?: string;
}
export interface DmgAppInfo {
	appName?: string;
	appPath?: string;
	dmgSize?: number;
	appMetadata: AppMetadata | null;
}
export interface RelatedFile {
	path: string;
	name: string;
	size: number;
}

export function architectureText(meta: Pick<AppMetadata, 'isUniversal' | 'isAppleSiliconNative' | 'architectures'>): string {
	if (meta.isUniversal) return 'Universal';
	if (meta.isAppleSiliconNative) return 'Apple Silicon';
	const archs = meta.architectures ?? [];
	if (archs.includes('x86_64')) return 'Intel';
	return archs.length > 0 ? archs.join(', ') : 'Unknown';
}

/** "1.2 (345)" when the build differs from the version. */
export function versionLine(meta: Pick<AppMetadata, 'version' | 'build'> | null | undefined): string {
	if (!meta?.version) return '';
	return meta.build && meta.build !== meta.version ? `${meta.version} (${meta.build})` : meta.version;
}

export const withoutFirst = (name: string, suffix: string) => {
	const at = name.toLowerCase().indexOf(suffix);
	return at < 0 ? name : name.slice(0, at) + name.slice(at + suffix.length);
};
