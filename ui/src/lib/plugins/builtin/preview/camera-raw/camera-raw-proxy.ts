// The JPEG proxy the core renders for a RAW file.
import { invoke as bridgeInvoke } from '$lib/core/bridge';

type Invoke = <T>(name: string, args?: Record<string, unknown>) => Promise<T>;

export const resolveRawProxyPath = (path: string, invoke: Invoke = bridgeInvoke) =>
	invoke<string>('get_or_create_raw_proxy_cmd', { path });
